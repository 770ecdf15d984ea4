// A real Radicale server for the tests: started on 127.0.0.1 at a free port with a
// temporary storage folder and a password file, and stopped by the test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_folder.h"

// A port nobody listens on at this moment.
inline int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

inline bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Starts a server program (argv[0] found on the PATH) with its output in <name>.log of the
// folder, and returns once it accepts connections on the port (it has no other sign of
// being ready); one that died says why from its log.
inline pid_t StartServer(const TempFolder& folder, int port, const std::vector<std::string>& argv) {
  const std::string name = argv.at(0), log = folder.File(name + ".log");
  const pid_t pid = ::fork();
  if (pid == 0) {
    freopen(log.c_str(), "a", stdout);
    freopen(log.c_str(), "a", stderr);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    _exit(127);
  }
  const timespec pause{0, 20'000'000};
  for (int tries = 0; tries < 1500; ++tries) {
    if (Accepts(port)) return pid;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      throw std::runtime_error(name + " did not start: " + folder.Read(name + ".log"));
    ::nanosleep(&pause, nullptr);
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  throw std::runtime_error(name + " does not accept connections");
}

class RadicaleServer {
 public:
  // Users and their passwords (stored in plain text, which Debian's Radicale reads
  // without further packages). With `selfSigned`, the server speaks https only, with a
  // certificate of its own that no system trusts.
  explicit RadicaleServer(const std::map<std::string, std::string>& users, bool selfSigned = false)
      : port_(FreePort()), tls_(selfSigned) {
    std::string htpasswd;
    for (const auto& [user, password] : users) htpasswd += user + ":" + password + "\n";
    folder_.Write("users", htpasswd);
    std::string tls;
    if (tls_) {
      const std::string made =
          "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
          " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
          folder_.File("key.pem") + "' -out '" + folder_.File("cert.pem") + "' 2>/dev/null";
      if (std::system(made.c_str()) != 0) throw std::runtime_error("openssl made no certificate");
      tls = "ssl = True\ncertificate = " + folder_.File("cert.pem") +
            "\nkey = " + folder_.File("key.pem") + "\n";
    }
    folder_.Write("config",
                  "[server]\nhosts = 127.0.0.1:" + std::to_string(port_) + "\n" + tls +
                      "[auth]\ntype = htpasswd\nhtpasswd_filename = " + folder_.File("users") +
                      "\nhtpasswd_encryption = plain\n[rights]\ntype = owner_only\n"
                      "[storage]\nfilesystem_folder = " +
                      folder_.File("collections") +
                      "\n[web]\ntype = none\n[logging]\nlevel = warning\n");
    Start();
  }
  ~RadicaleServer() { Stop(); }
  RadicaleServer(const RadicaleServer&) = delete;
  RadicaleServer& operator=(const RadicaleServer&) = delete;

  void Start() {
    if (pid_ > 0) return;
    pid_ = StartServer(folder_, port_, {"radicale", "--config", folder_.File("config")});
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  int Port() const { return port_; }
  std::string Url(const std::string& user) const {
    return (tls_ ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port_) + "/" +
           user + "/";
  }
  std::string Log() const { return folder_.Read("radicale.log"); }
  std::string StorageFolder() const { return folder_.File("collections"); }

 private:
  TempFolder folder_;
  int port_;
  bool tls_;
  pid_t pid_ = -1;
};
