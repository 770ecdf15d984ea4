// What a writer of a test reads through a descriptor it keeps open, as editors that write
// in place do: the file's bytes from the start, whatever its length now.
#pragma once

#include <unistd.h>

#include <string>

inline std::string ReadThroughDescriptor(int fd) {
  std::string content;
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return content;
}
