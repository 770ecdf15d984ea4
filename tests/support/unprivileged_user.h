// Acting as an unprivileged user inside a test that runs as root, so that permission
// bits stop it as they stop a user.
#pragma once

#include <unistd.h>

#include <cstdlib>

// Root passes every permission check; as the effective user "nobody" the permission bits
// stop it again, and the saved user id gives root back afterwards.
class UnprivilegedUser {
 public:
  UnprivilegedUser() {
    if (::geteuid() != 0) return;
    dropped_ = ::setegid(Nobody) == 0 && ::seteuid(Nobody) == 0;
  }
  ~UnprivilegedUser() {
    if (!dropped_) return;
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
  }
  UnprivilegedUser(const UnprivilegedUser&) = delete;
  UnprivilegedUser& operator=(const UnprivilegedUser&) = delete;

  // Permission bits now apply.
  bool Active() const { return ::geteuid() != 0; }

 private:
  static constexpr uid_t Nobody = 65534;
  bool dropped_ = false;
};
