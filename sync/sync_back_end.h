// The part of the sync that needs Qt Network and the secret store, as the window and
// "--sync" reach it: a module carried inside the program and loaded at the first use
// (sync_back_end_loader.cpp), so that a calendar that never syncs never loads the
// network libraries at its start.
#pragma once

#include <QString>
#include <QUrl>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "sync_core.h"

struct SyncOutcome {
  bool Ok = false;
  bool Offline = false;  // the server could not be reached: the changes wait
  QString Message;       // why not, ready to show; empty when Ok
  SyncReport Report;
};

struct ServerAccount {
  QUrl Url;  // the collection, or a server or principal to find it from
  QString User, Password;
  QString PlainHttpHost;  // the host the user allowed plain http for; empty: none
};

struct CalendarChoice {
  QUrl Url;
  QString DisplayName;
};

struct StoredPassword {
  std::optional<QString> Password;  // none: not stored
  bool NoSecretStore = false;       // the desktop has no secret store to ask
};

class SyncBackEnd {
 public:
  virtual ~SyncBackEnd() = default;
  // The folder of the notes and of Sync.ini (ExeDir), ending in '/'.
  virtual void SetFolder(const std::string& folder) = 0;
  // "--sync [--sync-password-file FILE]" (sync_command.h).
  virtual int RunCommandLine(int argc, char** argv) = 0;
  // One sync (sync_command.h). Blocks: call it off the window's thread.
  virtual SyncOutcome SyncOnce(const QString& password, std::time_t now) = 0;
  // The password store (password_store.h). Blocks in a local event loop.
  virtual StoredPassword ReadStoredPassword(const QString& user, const QString& url) = 0;
  virtual bool StorePassword(const QString& user, const QString& url, const QString& password) = 0;
  virtual void SetSessionPassword(const QString& password) = 0;
  // The calendars of an account (caldav_client.h); `problem` says why there are none.
  virtual std::vector<CalendarChoice> FindCalendars(const ServerAccount& account,
                                                    QString& problem) = 0;
};

// The back end, loaded at the first call; null when it cannot be (`error` says why).
// Thread-safe.
SyncBackEnd* LoadSyncBackEnd(std::string* error = nullptr);

using CreateSyncBackEndFunction = SyncBackEnd* (*)();
inline constexpr const char* CreateSyncBackEndName = "almaquin_create_sync_back_end";
