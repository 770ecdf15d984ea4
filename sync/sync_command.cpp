/*
 * Runs one sync for the window or for "--sync". SyncOnce reads the settings, builds a
 * CalDavClient, settles the collection through CollectionOf and hands over to RunSync, turning
 * every failure into a message. The sync state in the notes folder is changed under a FolderLock.
 * It remembers the collection found from an address, which ForgetFoundCollection drops when the
 * server reports it missing, and the end of a failed sync, which RecordEnd writes.
 * RunSyncCommandLine parses the command line, gets the password from a file or the store, and
 * prints the outcome.
 */
#include "sync_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstring>
#include <iostream>

#include "caldav_client.h"
#include "config_file.h"
#include "file_io.h"
#include "password_store.h"
#include "sync_settings.h"
#include "sync_state.h"

namespace {

const QString NewCalendarName = QStringLiteral("Almaquin notes");

QString Text(const std::string& bytes) { return QString::fromUtf8(bytes); }

// The state is read, changed and written under one lock, so another writer holding the lock cannot
// interleave its own write.
void RecordEnd(const std::string& folder, std::time_t now, const QString& message) {
  try {
    const FolderLock lock(folder);
    SyncState state = ReadSyncState(folder);
    state.LastSync = now;
    state.LastResult = message.toStdString();
    WriteSyncState(folder, state);
  } catch (const FileError&) {
    // The message is shown to the user anyway; only its record is missing.
  }
}

// A collection found from the server's address that the server no longer has is
// forgotten, with the records of it, so that the next sync looks for it again (or makes
// it anew) and sends every note there; the notes here are never taken as deleted by it.
// False when the address names the collection itself: only the user can change that.
bool ForgetFoundCollection(const std::string& folder, const std::string& url) {
  const FolderLock lock(folder);
  SyncState state = ReadSyncState(folder);
  // There is nothing to forget when the state was found from another address, holds no collection,
  // or when the address is the collection itself.
  if (state.FoundFrom != url || state.Collection.empty() || state.Collection == url) return false;
  state.FoundFrom.clear();
  state.Collection.clear();
  WriteSyncState(folder, state);
  return true;
}

// The collection to sync with: found once from the address, then kept in the state.
QUrl CollectionOf(CalDavClient& client, const std::string& folder, const std::string& url) {
  {
    // The fast path runs without the lock: a collection already found from this very address is
    // used as it is.
    const SyncState state = ReadSyncState(folder);
    if (state.FoundFrom == url && !state.Collection.empty())
      return QUrl(QString::fromStdString(state.Collection));
  }
  QUrl home;
  const std::vector<CalendarChoice> calendars = client.FindCalendars(&home);
  QUrl chosen;
  // An empty home together with calendars found means the address names a calendar, which is
  // taken. Otherwise the last calendar named NewCalendarName wins, and when there is none a new
  // one is made under home.
  if (home.isEmpty() && !calendars.empty()) {
    chosen = calendars.front().Url;  // the address is a calendar
  } else {
    for (const CalendarChoice& calendar : calendars)
      if (calendar.DisplayName == NewCalendarName) chosen = calendar.Url;
    if (chosen.isEmpty()) chosen = client.MakeCalendar(home, NewCalendarName);
  }
  // The lock is taken only for the write, after the network calls, so it is not held while the
  // server answers.
  const FolderLock lock(folder);
  SyncState state = ReadSyncState(folder);
  state.FoundFrom = url;
  if (state.Collection != chosen.toString().toStdString()) {
    // Records of another collection do not apply; RunSync starts afresh.
    state.Collection.clear();
  }
  WriteSyncState(folder, state);
  return chosen;
}

}  // namespace

// Only failures reach RecordEnd. The early returns for no address or Enabled=0, and the return
// after RunSync, leave the state untouched here.
SyncOutcome SyncOnce(const QString& password, std::time_t now) {
  SyncOutcome outcome;
  const std::string folder = ExeDir.empty() ? std::string("./") : ExeDir;
  // Declared outside the try so the catch below can still name the address.
  std::string url;
  try {
    const SyncSettings settings = ReadSyncSettings(folder);
    url = NormalisedUrl(settings.Url);
    if (url.empty()) {
      outcome.Message = QStringLiteral(
          "No server is set up: see Tools > Synchronise Notes, or write Url=, User= and "
          "Enabled=1 into %1.")
                            .arg(Text(folder + SyncSettingsFileName));
      return outcome;
    }
    if (!settings.Enabled) {
      outcome.Message = QStringLiteral("Synchronising is off (Enabled=0 in %1).")
                            .arg(Text(folder + SyncSettingsFileName));
      return outcome;
    }
    ServerAccount account;
    account.Url = QUrl(QString::fromStdString(url));
    account.User = Text(settings.User);
    account.Password = password;
    account.PlainHttpHost = Text(settings.PlainHttpHost);
    CalDavClient client(account);
    client.SetCollection(CollectionOf(client, folder, url));
    outcome.Report = RunSync(client, folder, now);
    // The report's Unsent text doubles as the message, so the message is empty exactly when the
    // outcome is Ok.
    outcome.Ok = outcome.Report.Unsent.empty();
    outcome.Message = Text(outcome.Report.Unsent);
    return outcome;
  } catch (const SyncError& error) {
    outcome.Offline = error.kind() == SyncError::Kind::Offline;
    outcome.Message = Text(error.what());
    try {
      // Only a Missing error about a collection found from the address clears that collection and
      // adds the hint; otherwise the message stays as the error gave it.
      if (error.kind() == SyncError::Kind::Missing && ForgetFoundCollection(folder, url))
        outcome.Message +=
            QStringLiteral(" The next sync looks for it on %1 again, or makes it anew.")
                .arg(Text(url));
    } catch (const FileError&) {
      // The state stays as it was: the same message comes at the next sync.
    }
  } catch (const FileError& error) {
    outcome.Message = Text(error.what());
  } catch (const std::exception& error) {
    outcome.Message = QStringLiteral("The sync failed: %1").arg(Text(error.what()));
  }
  RecordEnd(folder, now, outcome.Message);
  return outcome;
}

// Refuses, with a message in `why`, a symbolic link as the last path part (O_NOFOLLOW), anything
// that is not a regular file, a file owned by another user, and a file with any group or other
// permission bit. The password is the first line, without its CR or LF, and an empty file gives an
// empty password.
std::optional<QString> ReadPasswordFile(const std::string& path, QString& why) {
  // Never blocks: a FIFO or a device is refused by the check below, not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    why = QStringLiteral("Cannot open the password file \"%1\": %2")
              .arg(Text(path), Text(std::strerror(errno)));
    return std::nullopt;
  }
  struct stat st {};
  std::string content;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = QStringLiteral("The password file \"%1\" is not a regular file.").arg(Text(path));
  } else if (st.st_uid != ::getuid()) {
    why = QStringLiteral("The password file \"%1\" belongs to another user.").arg(Text(path));
  } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    why = QStringLiteral(
              "The password file \"%1\" may be read by others: make it yours alone "
              "(chmod 600).")
              .arg(Text(path));
  } else {
    char buffer[4096];
    ssize_t n = 0;
    // Reading stops at end of file, at a read error, or once 64 KiB are in, so the content stays
    // under 64 KiB plus one buffer.
    while (content.size() < 65536 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
      content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!why.isEmpty()) return std::nullopt;
  const std::size_t end = content.find_first_of("\r\n");
  return Text(content.substr(0, end));
}

// Only argv[1] decides here; RunSyncCommandLine checks the rest.
bool IsSyncCommandLine(int argc, char** argv) {
  return argc >= 2 && std::strcmp(argv[1], "--sync") == 0;
}

std::optional<int> RunSyncCommandLine(int argc, char** argv) {
  if (!IsSyncCommandLine(argc, argv)) return std::nullopt;
  std::optional<std::string> passwordFile;
  // The accepted forms are exactly "--sync" and "--sync --sync-password-file FILE"; anything else
  // prints the usage and exits with 1.
  if (argc == 4 && std::strcmp(argv[2], "--sync-password-file") == 0) {
    passwordFile = argv[3];
  } else if (argc != 2) {
    std::cerr << "usage: Almaquin.exe --sync [--sync-password-file FILE]" << std::endl;
    return 1;
  }
  // ExeDir is set before the settings are read or the sync runs, since both go by it.
  ExeDir = DirectoryOfRunningProgram();
  QString password;
  if (passwordFile) {
    QString why;
    const std::optional<QString> read = ReadPasswordFile(*passwordFile, why);
    if (!read) {
      std::cerr << "Almaquin: " << why.toStdString() << std::endl;
      return 1;
    }
    password = *read;
  } else {
    try {
      const SyncSettings settings = ReadSyncSettings(ExeDir);
      // With no user set, the password stays empty and SyncOnce still runs on the settings as they
      // are.
      if (!settings.User.empty()) {
        const StoredPassword stored =
            ReadStoredPassword(Text(settings.User), Text(NormalisedUrl(settings.Url)));
        if (!stored.Password) {
          std::cerr << "Almaquin: no password for " << settings.User
                    << (stored.NoSecretStore ? " (this session has no secret store)" : "")
                    << ": give --sync-password-file FILE, or set it in Tools > Synchronise Notes."
                    << std::endl;
          return 1;
        }
        password = *stored.Password;
      }
    } catch (const FileError& error) {
      std::cerr << "Almaquin: " << error.what() << std::endl;
      return 1;
    }
  }
  const SyncOutcome outcome = SyncOnce(password, std::time(nullptr));
  const SyncReport& report = outcome.Report;
  // Conflicts are printed but do not fail the run; the exit status is 1 only when the outcome is
  // not Ok.
  if (!report.Conflicts.empty()) {
    std::cerr << "Almaquin: these days were changed here and on the server; their notes "
                 "hold both texts:";
    for (const DayKey day : report.Conflicts) std::cerr << ' ' << day;
    std::cerr << std::endl;
  }
  if (!outcome.Ok) {
    std::cerr << "Almaquin: " << outcome.Message.toStdString() << std::endl;
    return 1;
  }
  return 0;
}
