// The sync password in the desktop's secret store (QtKeychain); never in a file, a log,
// a message or a command line. Without a secret store it lives in this process only,
// for the session.
#pragma once

#include <QString>
#include <optional>

#include "sync_back_end.h"

// Blocks in a local event loop for the store's answer: call it off the window's thread,
// or before the window shows. Key: the user and the address.
StoredPassword ReadStoredPassword(const QString& user, const QString& url);
// True when the store took it; the session copy is kept either way.
bool StorePassword(const QString& user, const QString& url, const QString& password);
// The copy kept for this session (set by StorePassword or by the dialog's question).
std::optional<QString> SessionPassword();
void SetSessionPassword(const QString& password);
