#include "file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <random>
#include <string_view>
#include <thread>

namespace {

std::string Reason(int error) { return std::strerror(error); }

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes everything or reports the errno of the first failure.
int WriteAll(int fd, std::string_view content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> ReadFileIfExists(const std::string& path, std::size_t maxBytes) {
  // O_NONBLOCK keeps a FIFO of that name from hanging the program; regular files ignore it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw FileError("Cannot open file \"" + path + "\". " + Reason(errno));
  }
  auto fail = [&](const std::string& reason) {
    ::close(fd);
    throw FileError("Cannot read file \"" + path + "\". " + reason);
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(Reason(errno));
  if (S_ISDIR(st.st_mode)) fail(Reason(EISDIR));
  if (!S_ISREG(st.st_mode)) fail("Not a regular file");
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) fail(Reason(EFBIG));
  std::string content;
  content.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(Reason(errno));
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    // The file may grow while it is read.
    if (content.size() > maxBytes) fail(Reason(EFBIG));
  }
  ::close(fd);
  return content;
}

namespace {

// What changes when a file is written: in place (size, times) or replaced (inode).
struct FileStamp {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  timespec Changed{};
  bool operator==(const FileStamp& other) const {
    return Exists == other.Exists && Device == other.Device && Inode == other.Inode &&
           Size == other.Size && Modified.tv_sec == other.Modified.tv_sec &&
           Modified.tv_nsec == other.Modified.tv_nsec && Changed.tv_sec == other.Changed.tv_sec &&
           Changed.tv_nsec == other.Changed.tv_nsec;
  }
};

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

}  // namespace

// A writer that truncates and writes again in pieces moves the file's size and times with
// every piece; one that is between two pieces for longer than the pause is not seen, but
// a slow disk is the usual cause of such a pause, and the longer pauses of later tries
// wait it out.
std::function<void(int attempt)> SettleWait = [](int attempt) {
  std::this_thread::sleep_for(std::chrono::milliseconds(15) * (attempt + 1));
};

std::optional<std::string> ReadSettledFileIfExists(const std::string& path, std::size_t maxBytes) {
  constexpr int Tries = 6;
  for (int attempt = 0; attempt < Tries; ++attempt) {
    const FileStamp before = StampOf(path);
    std::optional<std::string> first = ReadFileIfExists(path, maxBytes);
    const FileStamp between = StampOf(path);
    SettleWait(attempt);
    const std::optional<std::string> second = ReadFileIfExists(path, maxBytes);
    const FileStamp after = StampOf(path);
    const bool whole = !first || static_cast<off_t>(first->size()) == after.Size;
    if (first == second && before == between && between == after && whole &&
        first.has_value() == after.Exists)
      return first;
  }
  throw FileError("Cannot read file \"" + path +
                  "\". Another program is still writing it; it is left as it is.");
}

std::string ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  auto content = ReadFileIfExists(path, maxBytes);
  if (!content) throw FileError("Cannot open file \"" + path + "\". " + Reason(ENOENT));
  return std::move(*content);
}

namespace {

// The temporary name: the target's name, this marker and random letters. A name that
// cannot be predicted cannot be planted in advance (as a link, say), and the marker
// lets the start-up cleanup tell our leftovers from anything else in the folder.
constexpr const char* TempMarker = ".aqsave-";
constexpr std::size_t TempRandomLength = 12;
constexpr const char* LegacyTempMarker = ".new";

bool IsAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string RandomLetters(std::size_t count) {
  static constexpr char Alphabet[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::random_device random;
  std::string letters;
  for (std::size_t i = 0; i < count; ++i) letters += Alphabet[random() % (sizeof Alphabet - 1)];
  return letters;
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new, empty temporary file beside the target, locked while it is ours. The start-up
// cleanup of another process removes only what it can lock; it may lock our file in the
// moment between its creation and our lock, so a file found removed once locked is given
// up for another name.
int CreateTemporaryFile(const std::string& folder, const std::string& name, mode_t mode,
                        std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folder + "/" + name + TempMarker + RandomLetters(TempRandomLength);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      const int error = errno;
      temp.clear();
      errno = error;
      return -1;
    }
    struct stat st {};
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    ::close(fd);
  }
  temp.clear();
  errno = EEXIST;
  return -1;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  return DirectoryOf(path);
}

std::string FollowLinks(const std::string& path) {
  // The kernel's own limit of links followed in one lookup.
  constexpr int MaxLinks = 40;
  std::string current = path;
  for (int hop = 0; hop < MaxLinks; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) throw FileError("Cannot open file \"" + path + "\". " + Reason(errno));
    target.resize(static_cast<std::size_t>(n));
    current = target.starts_with('/') ? target : DirectoryOf(current) + "/" + target;
  }
  throw FileError("Cannot open file \"" + path + "\". " + Reason(ELOOP));
}

void WriteFileReplacing(const std::string& path, const std::string& content,
                        std::optional<unsigned> permissions, Links links,
                        const std::function<bool()>& unchanged) {
  StreamFileReplacing(
      path, [&](const ContentSink& sink) { sink(content); }, permissions, links, unchanged);
}

void StreamFileReplacing(const std::string& path,
                         const std::function<void(const ContentSink&)>& produce,
                         std::optional<unsigned> permissions, Links links,
                         const std::function<bool()>& unchanged) {
  // Pieces are gathered to this size before a write: few system calls, little memory.
  constexpr std::size_t WriteChunkBytes = 1 << 16;
  const std::string target = links == Links::Follow ? FollowLinks(path) : path;
  const std::string folder = DirectoryOf(target);
  std::string temp;
  auto fail = [&](const std::string& what, int error) {
    if (!temp.empty()) ::unlink(temp.c_str());
    throw FileError("Cannot " + what + " file \"" + target + "\". " + Reason(error));
  };
  struct stat old {};
  const bool replacing = ::lstat(target.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) fail("create", EISDIR);
  // The rename would go through where the folder allows it; a file the user made
  // read-only says otherwise.
  if (replacing && !S_ISLNK(old.st_mode) &&
      ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    fail("create", errno);
  std::optional<mode_t> mode;
  if (permissions)
    mode = static_cast<mode_t>(*permissions & 07777);
  else if (replacing && !S_ISLNK(old.st_mode))
    mode = old.st_mode & 07777;
  // A new file without given permissions gets the usual ones (umask applied); otherwise
  // nobody else may read the copy before it has its final permissions.
  const int fd = CreateTemporaryFile(folder, NameOf(target), mode ? 0600 : 0666, temp);
  if (fd < 0) fail("create", errno);
  int error = 0;
  if (mode && ::fchmod(fd, *mode) != 0) {
    error = errno;
    // A file system that holds no permissions (FAT and exFAT, also through FUSE; CIFS)
    // refuses the change; a copy that can be read and written as before is what was meant.
    const bool unsupported =
        error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
    if (unsupported && ::faccessat(AT_FDCWD, temp.c_str(), R_OK | W_OK, AT_EACCESS) == 0)
      error = 0;
  }
  if (error == 0) {
    std::string pending;
    auto flush = [&](std::string_view bytes) {
      const int failure = WriteAll(fd, bytes);
      if (failure != 0) throw FileError("Cannot write file \"" + target + "\". " + Reason(failure));
    };
    const ContentSink sink = [&](std::string_view bytes) {
      if (pending.size() + bytes.size() < WriteChunkBytes) {
        pending.append(bytes);
        return;
      }
      flush(pending);
      pending.clear();
      flush(bytes);
    };
    try {
      produce(sink);
      flush(pending);
    } catch (...) {
      ::close(fd);
      ::unlink(temp.c_str());
      throw;
    }
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error != 0) {
    ::close(fd);
    fail("write", error);
  }
  // The flushes take milliseconds, in which another program may have written the target.
  if (unchanged && !unchanged()) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw FileChangedError("Cannot replace file \"" + target +
                           "\". Another program changed it while it was being saved.");
  }
  // The lock is held until the new file carries the target's name.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    error = errno;
    ::close(fd);
    fail("replace", error);
  }
  temp.clear();
  ::close(fd);
  // The rename reaches the disk with the folder; a file system that cannot flush a folder
  // has written it already.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void CopyFileReplacing(const std::string& from, const std::string& to, std::size_t maxBytes) {
  const std::string content = ReadFileBytes(from, maxBytes);
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) {
    throw FileError("Cannot read file \"" + from + "\". " + Reason(errno));
  }
  WriteFileReplacing(to, content, (st.st_mode & 0777) | S_IWUSR);
}

bool IsTemporaryNameOf(const std::string& name, const std::string& target,
                       OldTemporaryNames old) {
  if (!name.starts_with(target)) return false;
  const std::string_view rest = std::string_view(name).substr(target.size());
  const std::string_view marker = TempMarker;
  if (rest.starts_with(marker)) {
    const std::string_view letters = rest.substr(marker.size());
    return letters.size() == TempRandomLength &&
           std::all_of(letters.begin(), letters.end(), IsAlphanumeric);
  }
  const std::string_view legacy = LegacyTempMarker;
  if (old == OldTemporaryNames::Excluded || !rest.starts_with(legacy)) return false;
  const std::string_view pid = rest.substr(legacy.size());
  return !pid.empty() && pid.size() <= 10 &&
         std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> RemoveLeftoverTemporaryFiles(
    const std::string& folder, const std::function<bool(const std::string& name)>& ownFile,
    OldTemporaryNames old, const std::string& oldNamesKeptIn) {
  // A save holds its temporary file locked (flock) from creation to rename, and the lock
  // dies with its process: a file that can be locked belongs to no save in progress. An
  // age threshold would leave the leftovers of the last seconds and still guess about
  // slow disks; the lock knows. Earlier versions held no lock and named their copy after
  // their process id: such a file is taken only once it is a minute old.
  constexpr time_t LegacyAgeSeconds = 60;
  std::vector<std::string> removed;
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return removed;
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return removed;
  }
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const auto marker = std::min(name.rfind(TempMarker), name.rfind(LegacyTempMarker));
    if (marker == std::string::npos || marker == 0) continue;
    const std::string target = name.substr(0, marker);
    if (IsTemporaryNameOf(name, target, old) && ownFile(target)) candidates.push_back(name);
  }
  for (const std::string& name : candidates) {
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat locked {
    }, now{};
    const bool legacy = name.find(TempMarker) == std::string::npos;
    const bool take = ::fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) &&
                      ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                      (!legacy || locked.st_mtim.tv_sec + LegacyAgeSeconds < std::time(nullptr)) &&
                      // Still the file that was locked: the name was not renamed away meanwhile.
                      ::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                      now.st_dev == locked.st_dev && now.st_ino == locked.st_ino;
    if (take && legacy && !oldNamesKeptIn.empty()) {
      // Such a name may as well be the user's own copy: it is put away, never deleted.
      ::mkdir(oldNamesKeptIn.c_str(), 0700);
      std::string kept = oldNamesKeptIn + "/" + name;
      for (int n = 1; FileExists(kept); ++n) kept = oldNamesKeptIn + "/" + name + "." + std::to_string(n);
      if (::renameat(dirFd, name.c_str(), AT_FDCWD, kept.c_str()) == 0) removed.push_back(name);
    } else if (take && ::unlinkat(dirFd, name.c_str(), 0) == 0) {
      removed.push_back(name);
    }
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

FolderLock::FolderLock(const std::string& folder, std::chrono::milliseconds patience) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  constexpr std::chrono::milliseconds Step{10};
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    error_ = errno;
    if (error_ != EWOULDBLOCK && error_ != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(Step);
  }
  if (error_ == EINTR) error_ = EWOULDBLOCK;
  ::close(fd_);
  fd_ = -1;
}

void FolderLock::Require(const std::string& file) const {
  if (Held()) return;
  if (error_ == EWOULDBLOCK)
    throw FileBusyError("Cannot save file \"" + file +
                        "\". Another program is saving in its folder and keeps it locked; "
                        "nothing was written.");
  throw FileError("Cannot save file \"" + file + "\". Its folder cannot be locked: " +
                  Reason(error_));
}

std::optional<FolderIdentity> IdentityOfFolder(const std::string& folder, int& error) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    error = errno;
    return std::nullopt;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = ENOTDIR;
    return std::nullopt;
  }
  error = 0;
  return FolderIdentity{static_cast<unsigned long long>(st.st_dev),
                        static_cast<unsigned long long>(st.st_ino)};
}

void RefuseReadOnlyFile(const std::string& path, const std::string& action,
                        const std::string& shownAs) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  int error = 0;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
    error = errno;
  else if ((st.st_mode & 0222) == 0)
    error = EACCES;
  if (error != 0)
    throw FileError("Cannot " + action + " file \"" + (shownAs.empty() ? path : shownAs) +
                    "\". " + Reason(error) + ".");
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

void RemoveFileIfExists(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return;
  throw FileError("Cannot delete file \"" + path + "\". " + Reason(errno));
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(text, start, i - start);
    if (c == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < size) lines.emplace_back(text, start, size - start);
  return lines;
}

std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  std::string content;
  content.reserve(size);
  for (const auto& line : lines) {
    content += line;
    content += "\r\n";
  }
  return content;
}
