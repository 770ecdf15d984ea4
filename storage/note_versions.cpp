/*
 * Keeps earlier contents of a notes file as stamped copies in a folder beside it, and lists them.
 * KeepPreviousVersion lists the copies through KeptVersionsOf and skips the write when the newest
 * copy already equals the content. Otherwise it writes a copy named by the current UTC moment,
 * lists again and removes the oldest beyond KeptVersions. IsStamp checks every name, so only names
 * of the exact form name, dot, stamp are listed or removed.
 */
#include "note_versions.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "file_io.h"

namespace {

// Size of "yyyymmdd-hhmmss.uuuuuu".
constexpr std::size_t StampLength = 22;

// Position 8 must be '-', position 15 '.', and each other of the 22 a digit:
// "20261217-131500.123456" passes.
bool IsStamp(std::string_view text) {
  if (text.size() != StampLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 ? c != '-' : i == 15 ? c != '.' : (c < '0' || c > '9')) return false;
  }
  return true;
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The microseconds since the epoch are cut into whole seconds for gmtime_r and a remainder for the
// six-digit fraction, so each stamp has 22 characters.
std::string Stamp(std::chrono::system_clock::time_point when) {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[40];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d.%06lld", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<long long>(micros % 1000000));
  return text;
}

}  // namespace

std::string VersionsFolderOf(const std::string& file) {
  return FolderOf(file) + "/" + VersionsFolderName;
}

bool IsVersionName(const std::string& name) {
  // A name needs one byte before the dot and 22 after it, so at least 24; for
  // "a.20261217-131500.123456" the dot is at 24 - 22 - 1 = 1.
  if (name.size() < StampLength + 2) return false;
  const std::size_t dot = name.size() - StampLength - 1;
  return name[dot] == '.' && IsStamp(std::string_view(name).substr(dot + 1));
}

std::vector<std::string> KeptVersionsOf(const std::string& file) {
  const std::string folder = VersionsFolderOf(file);
  const std::string prefix = NameOf(file) + ".";
  std::vector<std::string> versions;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() == prefix.size() + StampLength && name.starts_with(prefix) &&
          IsStamp(std::string_view(name).substr(prefix.size())))
        versions.push_back(folder + "/" + name);
    }
    ::closedir(dir);
  }
  // The stamps are fixed-width UTC times: their order is the order of the versions.
  std::sort(versions.begin(), versions.end());
  return versions;
}

void KeepPreviousVersion(const std::string& file, const std::string& content) {
  const std::string folder = VersionsFolderOf(file);
  std::vector<std::string> versions = KeptVersionsOf(file);
  if (!versions.empty()) {
    try {
      // Reading one byte beyond the content's size is enough to tell a longer copy from an equal
      // one.
      if (ReadFileBytes(versions.back(), content.size() + 1) == content) return;
    } catch (const FileError&) {
      // An unreadable newest version is no reason to keep none.
    }
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw FileError("Cannot create folder \"" + folder + "\". " + std::strerror(errno));
  auto when = std::chrono::system_clock::now();
  std::string path;
  // Two copies kept within one microsecond would share a name; stepping the moment by 1 µs until
  // the path is free keeps names unique and in time order.
  do {
    path = folder + "/" + NameOf(file) + "." + Stamp(when);
    when += std::chrono::microseconds(1);
  } while (FileExists(path));
  // A copy of its own, never a second name of the file: another program that writes the
  // notes file in place after this replace would write into a linked version too.
  WriteFileReplacing(path, content, 0600u);
  // Listed again so the new copy counts: with 11 copies the excess is 1, and the first entry, the
  // oldest, goes; a failed unlink is ignored.
  versions = KeptVersionsOf(file);
  const std::size_t excess =
      versions.size() > static_cast<std::size_t>(KeptVersions) ? versions.size() - KeptVersions : 0;
  for (std::size_t i = 0; i < excess; ++i) ::unlink(versions[i].c_str());
}
