// One sync of the notes with the server of Sync.ini: for the window's worker and for
// "Almaquin.exe --sync", which runs it without a window.
#pragma once

#include <QString>
#include <ctime>
#include <optional>
#include <string>

#include "sync_back_end.h"
#include "sync_core.h"

// Syncs the notes of ExeDir with the collection that Sync.ini names (found and, when the
// address names a server, "Almaquin notes" picked or made the first time). Records when
// and how it ended in the sync state. Never throws.
SyncOutcome SyncOnce(const QString& password, std::time_t now);

// The password of a --sync-password-file: its first line. Refuses (message in `why`) a
// file that is not a regular file of this user or that the group or others may read.
std::optional<QString> ReadPasswordFile(const std::string& path, QString& why);

// "--sync [--sync-password-file FILE]": one sync with the configuration of the program's
// folder; exit status 0, or 1 after the reason on stderr. None when not asked for.
// Needs a QCoreApplication.
std::optional<int> RunSyncCommandLine(int argc, char** argv);

// True when the command line asks for the sync (to make the application it needs).
bool IsSyncCommandLine(int argc, char** argv);
