// Whole-file reading and writing, shared by the calendar's storage, Setup and the INF
// installer. Files are bytes: what a file holds is read and written back byte for byte.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A fault of the file system; what() names the file and the reason, ready to show.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when something of that name exists; a directory counts as existing.
bool FileExists(const std::string& path);

// The whole content of a file, or no value when nothing of that name exists (a missing
// folder on the way counts as nothing). Throws FileError when something of that name
// exists but is no regular file, holds more than maxBytes bytes, or cannot be read, or
// when its existence cannot be told: callers can then tell "no file" from "a file whose
// content is unknown", which must not be overwritten.
std::optional<std::string> ReadFileIfExists(const std::string& path, std::size_t maxBytes);

// The same, and a missing file is a FileError too.
std::string ReadFileBytes(const std::string& path, std::size_t maxBytes);

// What a replace does with a target that is a symbolic link.
enum class Links {
  Replace,  // the link itself gives way to a plain file
  Follow,   // the file it points to (followed to the end) is replaced, in that file's folder
};

// Replaces (or creates) the file with the content: the complete new content is written
// to a new file of an unpredictable name in the target's folder (created exclusively,
// never through a link), flushed to disk, renamed over the target, and the folder
// flushed, so a reader sees the old file or the new one, never a mixture. The file keeps
// its permissions, or gets the given ones. An existing target that the user may not
// write is not replaced. Throws FileError ("Cannot create file ..." and the reason for a
// target or folder that cannot be written), leaving the old file whole and no temporary
// file behind.
void WriteFileReplacing(const std::string& path, const std::string& content,
                        std::optional<unsigned> permissions = std::nullopt,
                        Links links = Links::Replace);

// Takes a piece of a file's content while it is being written.
using ContentSink = std::function<void(std::string_view bytes)>;

// Replaces the file as WriteFileReplacing does, with a content made while it is written:
// `produce` is called once and hands the content to the sink in pieces of any size, so a
// large file never lies whole in memory. When `produce` throws (or the sink, with
// FileError "Cannot write file ...", when the disk refuses a piece), the old file stays
// whole, no temporary file is left, and the exception goes on to the caller.
void StreamFileReplacing(const std::string& path,
                         const std::function<void(const ContentSink&)>& produce,
                         std::optional<unsigned> permissions = std::nullopt,
                         Links links = Links::Replace);

// Copies the file `from` over `to` in the same way; the copy gets the permissions of
// `from`. Throws FileError.
void CopyFileReplacing(const std::string& from, const std::string& to, std::size_t maxBytes);

// The file a path names once every symbolic link on its last component is followed (a
// relative link counts from its own folder); the path itself when it is no link. The
// end may not exist (a dangling link). Throws FileError for a loop of links.
std::string FollowLinks(const std::string& path);

// True for the name of a temporary file that WriteFileReplacing makes for the file
// `target` (a name without folder), or that earlier versions made ("<target>.new<pid>").
bool IsTemporaryNameOf(const std::string& name, const std::string& target);

// Removes from the folder the temporary files that replaces of files named as `ownFile`
// accepts left behind when their process died. A replace in progress, in this process
// or another, is never touched. Returns the names removed; faults are skipped silently.
std::vector<std::string> RemoveLeftoverTemporaryFiles(
    const std::string& folder, const std::function<bool(const std::string& name)>& ownFile);

// Holds an exclusive lock on a folder while it lives, so that cooperating processes read,
// merge and replace a file of it one at a time. Waits a few seconds at most for another
// holder, then goes on without the lock rather than hang.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

// Removes the file when it exists (a missing folder on the way counts as not existing).
// Throws FileError when it exists and stays.
void RemoveFileIfExists(const std::string& path);

// The lines of a text: CR LF, a lone CR and a lone LF each end a line; a last line
// without a line end counts, an empty text has no lines.
std::vector<std::string> SplitLines(const std::string& text);

// The lines joined into file content, CR LF after every line.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);
