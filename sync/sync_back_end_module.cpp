// The entry of the sync's back-end module: the functions of sync_back_end.h over this
// module's own copy of the engine's state (its ExeDir is set by SetFolder).
#include "caldav_client.h"
#include "config_file.h"
#include "password_store.h"
#include "sync_back_end.h"
#include "sync_command.h"

namespace {

// Each method hands on to this module's own free function of the same name. FindCalendars alone
// turns a SyncError into `problem` and an empty list instead of letting it out.
class ModuleSyncBackEnd : public SyncBackEnd {
 public:
  void SetFolder(const std::string& folder) override { ExeDir = folder; }
  int RunCommandLine(int argc, char** argv) override {
    // None means argv is not a --sync command line, and that is reported as exit status 1.
    return RunSyncCommandLine(argc, argv).value_or(1);
  }
  SyncOutcome SyncOnce(const QString& password, std::time_t now) override {
    return ::SyncOnce(password, now);
  }
  StoredPassword ReadStoredPassword(const QString& user, const QString& url) override {
    return ::ReadStoredPassword(user, url);
  }
  bool StorePassword(const QString& user, const QString& url, const QString& password) override {
    return ::StorePassword(user, url, password);
  }
  void SetSessionPassword(const QString& password) override { ::SetSessionPassword(password); }
  std::vector<CalendarChoice> FindCalendars(const ServerAccount& account,
                                            QString& problem) override {
    try {
      CalDavClient client(account);
      return client.FindCalendars();
    } catch (const SyncError& error) {
      problem = QString::fromUtf8(error.what());
      return {};
    }
  }
};

}  // namespace

// Exported with C linkage and default visibility so that dlsym finds it by CreateSyncBackEndName.
// Every call returns the same static object, which lives as long as the module does.
extern "C" __attribute__((visibility("default"))) SyncBackEnd* almaquin_create_sync_back_end() {
  static ModuleSyncBackEnd backEnd;
  return &backEnd;
}
