/*
 * Implements whole-file reading, replacement and line handling on POSIX calls, reporting each
 * fault as a FileError that carries the path and the strerror text. Reading opens without
 * blocking, accepts only a regular file within maxBytes, and reads it in 64 KiB pieces.
 * Replacement writes a sibling temporary named from the path and the process id, flushes it,
 * renames it over the target, then flushes the folder. Every thrown failure unlinks the temporary
 * first. CopyFileReplacing chains ReadFileBytes and WriteFileReplacing.
 */
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string Reason(int error) { return std::strerror(error); }

std::string DirectoryOf(const std::string& path) {
  // Gives the folder to flush after a rename: "a/b" gives "a", "/b" gives "/", and a bare name
  // gives ".".
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes everything or reports the errno of the first failure.
int WriteAll(int fd, const std::string& content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    // A short write advances p by n and loops again, and EINTR retries the same piece.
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
    // ENOTDIR means a component on the way is not a folder, so there is nothing of that name.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw FileError("Cannot open file \"" + path + "\". " + Reason(errno));
  }
  // Closes the descriptor before it throws, so no failure path after the open leaks it.
  auto fail = [&](const std::string& reason) {
    ::close(fd);
    throw FileError("Cannot read file \"" + path + "\". " + reason);
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(Reason(errno));
  if (S_ISDIR(st.st_mode)) fail(Reason(EISDIR));
  if (!S_ISREG(st.st_mode)) fail("Not a regular file");
  // An oversized file is refused before any byte of it is read.
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) fail(Reason(EFBIG));
  std::string content;
  // Reserving the size from fstat lets a file that does not change fill the string without
  // reallocating.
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

std::string ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  auto content = ReadFileIfExists(path, maxBytes);
  if (!content) throw FileError("Cannot open file \"" + path + "\". " + Reason(ENOENT));
  return std::move(*content);
}

void WriteFileReplacing(const std::string& path, const std::string& content,
                        std::optional<unsigned> permissions) {
  // The temporary name is unique per process, and only one copy of the program runs.
  const std::string temp = path + ".new" + std::to_string(::getpid());
  auto fail = [&](const std::string& what, int error) {
    ::unlink(temp.c_str());
    throw FileError("Cannot " + what + " file \"" + path + "\". " + Reason(error));
  };
  // The open mode is reduced by the umask. A requested or inherited mode is applied with fchmod,
  // which the umask does not reduce.
  mode_t mode = 0666;
  struct stat old {};
  const bool replacing = ::stat(path.c_str(), &old) == 0;
  // A directory target is refused before any temporary is created.
  if (replacing && S_ISDIR(old.st_mode)) fail("create", EISDIR);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) fail("create", errno);
  if (permissions) {
    ::fchmod(fd, *permissions & 07777);
  } else if (replacing) {
    ::fchmod(fd, old.st_mode & 07777);
  }
  int error = WriteAll(fd, content);
  // fsync runs only after a complete write. The first error among write, fsync and close is the
  // one reported.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) fail("write", error);
  // rename swaps the target in one step, so a reader sees either the old content or the new.
  if (::rename(temp.c_str(), path.c_str()) != 0) fail("replace", errno);
  // Flushing the folder makes the rename durable. A folder that cannot be opened is skipped
  // without an error.
  const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
  // The 0777 mask drops the set-id and sticky bits from the copy's permissions.
  WriteFileReplacing(to, content, st.st_mode & 0777);
}

void RemoveFileIfExists(const std::string& path) {
  // A missing file, or a missing folder on the way, counts as already removed.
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
    // CR LF is one line end: "a\r\nb" gives "a", "b", while "a\n\nb" gives "a", "", "b".
    if (c == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last piece without a line end is kept. A text that ends in a line end adds no empty line.
  if (start < size) lines.emplace_back(text, start, size - start);
  return lines;
}

std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  // The exact size is each line plus two bytes for CR LF, so the string is allocated once.
  for (const auto& line : lines) size += line.size() + 2;
  std::string content;
  content.reserve(size);
  for (const auto& line : lines) {
    content += line;
    content += "\r\n";
  }
  return content;
}
