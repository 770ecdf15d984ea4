// A file made to look as if nobody had written it for a while: its modification time set
// back, so that no test waits for a file to stand still.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

inline bool AgeFile(const std::string& path, int seconds = 60) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec -= seconds;
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}
