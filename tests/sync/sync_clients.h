// The clients of a sync test: drives of the calendar, each a copy of the program run as
// "Almaquin.exe --sync" in a folder of its own, and a phone (the test's own HTTP
// requests); and the servers besides Radicale: Xandikos, and a proxy of the tests' own
// that plants faults between a drive and a server.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "caldav_client.h"
#include "config_file.h"
#include "radicale_server.h"
#include "sync_core.h"
#include "sync_state.h"
#include "temp_folder.h"

// One installation of the calendar: its folder holds the program, Sync.ini, the notes
// and the sync state.
class Drive {
 public:
  Drive(const std::string& url, const std::string& user, const std::string& password) {
    std::filesystem::copy_file(ALMAQUIN_EXE, folder_.File("Almaquin.exe"));
    folder_.Write("Sync.ini", "Url=" + url + "\r\nUser=" + user + "\r\nEnabled=1\r\n");
    SetPassword(password);
  }
  void SetPassword(const std::string& password, unsigned mode = 0600) const {
    folder_.Write("password", password + "\n");
    ::chmod(folder_.File("password").c_str(), mode);
  }
  // The seconds the program waits for a server that does not answer (empty: its own).
  void SetTimeout(const std::string& seconds) { timeout_ = seconds; }
  pid_t StartSync() const {
    const pid_t child = ::fork();
    if (child == 0) {
      const std::string errors = folder_.File("errors");
      freopen(errors.c_str(), "w", stderr);
      if (!timeout_.empty()) ::setenv("ALMAQUIN_SYNC_TIMEOUT", timeout_.c_str(), 1);
      const std::string program = folder_.File("Almaquin.exe");
      const std::string password = folder_.File("password");
      ::execl(program.c_str(), program.c_str(), "--sync", "--sync-password-file", password.c_str(),
              static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
  }
  static int ExitStatus(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // The exit status of one "--sync"; its stderr in Errors().
  int Sync() const { return ExitStatus(StartSync()); }
  std::string Errors() const { return folder_.Read("errors"); }
  std::string Notes(int year) const { return folder_.Read("Aq" + std::to_string(year) + ".dat"); }
  void WriteNotes(int year, const std::string& content) const {
    folder_.Write("Aq" + std::to_string(year) + ".dat", content);
  }
  SyncState State() const { return ReadSyncState(folder_.Dir()); }
  // The days changed here and not on the server yet.
  int Waiting() const {
    ExeDir = folder_.Dir();
    return CountWaitingChanges(folder_.Dir());
  }
  const TempFolder& Folder() const { return folder_; }

 private:
  TempFolder folder_;
  std::string timeout_;
};

// The third client: plain HTTP requests, as a phone's calendar sends them.
class Phone {
 public:
  Phone(const std::string& collection, const std::string& user, const std::string& password)
      : client_(ServerAccount{QUrl(QString::fromStdString(collection)),
                              QString::fromStdString(user), QString::fromStdString(password),
                              QString()}) {}
  // Every event of the collection by its file name.
  std::map<std::string, RemoteData> Events() {
    std::vector<std::string> hrefs;
    for (const RemoteItem& item : client_.ChangesSince("", "").Items) hrefs.push_back(item.Href);
    std::map<std::string, RemoteData> events;
    for (RemoteData& data : client_.Fetch(hrefs))
      events[data.Href.substr(data.Href.find_last_of('/') + 1)] = std::move(data);
    return events;
  }
  // The status of the write: 201 or 204 for a new or replaced event, as servers differ.
  int Put(const std::string& name, const std::string& data) {
    return client_
        .Request("PUT", Url(name), QByteArray::fromStdString(data),
                 {{"Content-Type", "text/calendar; charset=utf-8"}})
        .Status;
  }
  // True when the server deleted it (Radicale says 200, others 204).
  bool Delete(const std::string& name) {
    const int status = client_.Request("DELETE", Url(name)).Status;
    return status == 200 || status == 204;
  }

 private:
  QUrl Url(const std::string& name) const {
    return client_.Collection().resolved(QUrl(QString::fromStdString(name)));
  }
  CalDavClient client_;
};

inline std::string AllDayEvent(const std::string& uid, const std::string& date,
                               const std::string& summary, const std::string& description) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" + date + "\r\nSUMMARY:" + summary +
         (description.empty() ? "" : "\r\nDESCRIPTION:" + description) +
         "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// A child process with its stdin and stdout as pipes of the test.
class PipedChild {
 public:
  explicit PipedChild(const std::vector<std::string>& command) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("no pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      std::vector<char*> argv;
      for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~PipedChild() {
    std::fclose(to_);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    std::fclose(from_);
  }
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  void Send(const std::string& line) {
    std::fputs((line + "\n").c_str(), to_);
    std::fflush(to_);
  }
  // The next line it writes; empty when it ended.
  std::string Line() {
    char buffer[4096];
    if (std::fgets(buffer, sizeof buffer, from_) == nullptr) return {};
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

// Debian's Xandikos on 127.0.0.1 at a free port, with a temporary store and its default
// principal /user/ and calendar home /user/calendars/. It asks for no password.
class XandikosServer {
 public:
  XandikosServer() : port_(FreePort()) {
    pid_ = StartServer(folder_, port_,
                       {"xandikos", "-d", folder_.File("store"), "--defaults", "-l", "127.0.0.1",
                        "-p", std::to_string(port_)});
  }
  ~XandikosServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  XandikosServer(const XandikosServer&) = delete;
  XandikosServer& operator=(const XandikosServer&) = delete;

  // The server's bare address: the sync finds the calendar home from it.
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string Log() const { return folder_.Read("xandikos.log"); }

 private:
  TempFolder folder_;
  int port_;
  pid_t pid_ = -1;
};

// tests/sync/fault_proxy.py in front of a server's port (see there for its rules).
class FaultProxy {
 public:
  explicit FaultProxy(int upstreamPort)
      : child_({"python3", FAULT_PROXY, std::to_string(upstreamPort)}) {
    const std::string ports = child_.Line();
    if (std::sscanf(ports.c_str(), "ports %d %d", &port_, &foreignPort_) != 2)
      throw std::runtime_error("the fault proxy did not start: " + ports);
  }
  // The proxy's address for a path of the server ("/ann/").
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string ForeignUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(foreignPort_) + path;
  }
  // The faults from now on, as the JSON list fault_proxy.py reads; "[]" for none.
  void Rules(std::string json) {
    for (char& c : json)
      if (c == '\n' || c == '\r') c = ' ';
    child_.Send("rules " + json);
    if (Answer() != "ok") throw std::runtime_error("the fault proxy took no rules");
  }
  // "report foreign=N foreign_auth=N stalls=N".
  std::string Report() {
    child_.Send("report");
    return Answer();
  }
  // Blocks until a request stalls; its "stalled METHOD PATH" line.
  std::string WaitForStall() { return child_.Line(); }

 private:
  // The answer to a command; a stall told meanwhile was already seen by its sync.
  std::string Answer() {
    std::string line = child_.Line();
    while (line.starts_with("stalled ")) line = child_.Line();
    return line;
  }

  PipedChild child_;
  int port_ = 0, foreignPort_ = 0;
};
