/*
 * Reads, writes and copies whole files with POSIX calls, turning failures into a FileFault whose
 * text names the file and the reason. Writing goes through WriteBesideAndRename, which fills a new
 * file next to the target, gives it its mode, flushes and closes it, renames it over the target
 * and then flushes the folder. ReplaceFileContent and CopyFileReplacing differ only in the
 * producer and the mode they pass. SplitTextLines and JoinCrLf convert between text and lines.
 */
#include "file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

[[noreturn]] void Fail(const std::string& what, const std::string& path, const std::string& why) {
  throw FileFault("Cannot " + what + " file \"" + path + "\". " + why + ".");
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Loops because write may take fewer bytes than asked. An interrupted call is retried; any other
// failure returns its errno, and 0 means everything was written.
int WriteAll(int fd, const char* p, std::size_t left) {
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

// Writes what `produce` hands over into a new file beside `path` and renames it over
// `path`. `produce` writes into the descriptor and returns 0 or an errno.
template <typename Producer>
void WriteBesideAndRename(const std::string& path, mode_t mode, Producer produce) {
  // Unique per process: the installer and Setup never write one file from two threads.
  const std::string temp = path + ".new" + std::to_string(::getpid());
  auto fail = [&](const std::string& what, int error) {
    ::unlink(temp.c_str());
    Fail(what, path, Reason(error));
  };
  struct stat old {};
  // lstat does not follow a symbolic link at the target, so the rename replaces the link itself. A
  // folder at the target is refused before the temporary file is created.
  if (::lstat(path.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) fail("create", EISDIR);
  // O_EXCL refuses a leftover file of that name rather than writing into it. Mode 0600 keeps the
  // half-written file private until fchmod gives it its final mode.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) fail("create", errno);
  int error = produce(fd);
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // The descriptor is closed on every path, but the first errno seen is the one reported.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) fail("write", error);
  if (::rename(temp.c_str(), path.c_str()) != 0) fail("replace", errno);
  // Flushing the folder makes the rename itself durable. A failure here is not reported, since the
  // new content is already in place.
  const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

std::optional<std::string> ReadFileIfPresent(const std::string& path, std::size_t maxBytes) {
  // O_NONBLOCK keeps a FIFO of that name from hanging the program; regular files ignore it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file or a path through a non-folder counts as absent; any other open failure,
    // such as denied permission, throws.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    Fail("open", path, Reason(errno));
  }
  auto fail = [&](const std::string& why) {
    ::close(fd);
    Fail("read", path, why);
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(Reason(errno));
  if (S_ISDIR(st.st_mode)) fail(Reason(EISDIR));
  if (!S_ISREG(st.st_mode)) fail("Not a regular file");
  // The size is checked before reading, so an oversized file is refused unread. The loop checks
  // again because st_size is only the size at the time of fstat.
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
    if (content.size() > maxBytes) fail(Reason(EFBIG));  // it grew while being read
  }
  ::close(fd);
  return content;
}

std::string ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  auto content = ReadFileIfPresent(path, maxBytes);
  if (!content) Fail("open", path, Reason(ENOENT));
  return std::move(*content);
}

void ReplaceFileContent(const std::string& path, const std::string& content) {
  // A new file gets 0666 less the umask, so with umask 022 it gets 0644. Reading the umask
  // requires setting it, so it is set to 0 and then straight back.
  mode_t mode = 0666 & ~[] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }();
  struct stat old {};
  // An existing regular file keeps all of its mode bits 07777, including setuid, setgid and
  // sticky. stat follows a link, so the mode comes from the file the link points to.
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;
  WriteBesideAndRename(path, mode,
                       [&](int fd) { return WriteAll(fd, content.data(), content.size()); });
}

void CopyFileReplacing(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) Fail("open", from, Reason(errno));
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = errno;
    ::close(in);
    Fail("read", from, S_ISREG(st.st_mode) ? Reason(error) : "Not a regular file");
  }
  try {
    // The copy gets only the rwx bits of the source (0777), not setuid, setgid or sticky.
    WriteBesideAndRename(to, st.st_mode & 0777, [&](int out) {
      char buffer[65536];
      for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
          if (errno == EINTR) continue;
          return errno;
        }
        if (n == 0) return 0;
        if (const int error = WriteAll(out, buffer, static_cast<std::size_t>(n))) return error;
      }
    });
  } catch (...) {
    ::close(in);
    throw;
  }
  ::close(in);
}

std::vector<std::string> SplitTextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(text, start, i - start);
    // A CR directly followed by LF is one line end: "a\r\nb\rc\n" gives a, b and c, with no empty
    // line after c.
    if (c == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < size) lines.emplace_back(text, start, size - start);
  return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string content;
  for (const auto& line : lines) {
    content += line;
    content += "\r\n";
  }
  return content;
}
