// Whole-file reading and writing, shared by the calendar's storage, Setup and the INF
// installer. Files are bytes: what a file holds is read and written back byte for byte.
#pragma once

#include <chrono>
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

// A replace given up because the file changed after its content was read (another
// program wrote it meanwhile): nothing was replaced, and the caller reads it again.
class FileChangedError : public FileError {
 public:
  using FileError::FileError;
};

// A file that could not be saved because another holder kept its folder's lock (another
// copy of the calendar saving, or one stuck on a slow disk): nothing was written, and the
// same save may succeed a moment later.
class FileBusyError : public FileError {
 public:
  using FileError::FileError;
};

// A file that another program is still writing: nothing was written, and the same save
// may succeed once it stands still.
class FileUnsettledError : public FileBusyError {
 public:
  using FileBusyError::FileBusyError;
};

// True when something of that name exists; a directory counts as existing.
bool FileExists(const std::string& path);

// The whole content of a file, or no value when nothing of that name exists (a missing
// folder on the way counts as nothing). Throws FileError when something of that name
// exists but is no regular file, holds more than maxBytes bytes, or cannot be read, or
// when its existence cannot be told: callers can then tell "no file" from "a file whose
// content is unknown", which must not be overwritten.
std::optional<std::string> ReadFileIfExists(const std::string& path, std::size_t maxBytes);

// The same, for a file that another program may be writing in place (truncating it and
// writing it again in pieces, as many editors do): the content is returned only when two
// reads a moment apart agree, and the file's inode, size, modification and change times
// did not move across them. A file still changing after a few tries is a FileError, so a
// half-written file is never taken for what the other program meant to write.
std::optional<std::string> ReadSettledFileIfExists(const std::string& path, std::size_t maxBytes);
// The pause between the two reads (attempt 0, 1, ...): a short sleep that grows with the
// attempt. Tests put a step of a writer here instead, to know what the reader meets.
extern std::function<void(int attempt)> SettleWait;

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
//
// `unchanged`, when given, is asked once the new copy is on disk, just before the rename:
// false (the target changed since the caller read it) gives up with FileChangedError, so
// that what another program wrote meanwhile is never replaced unseen.
void WriteFileReplacing(const std::string& path, const std::string& content,
                        std::optional<unsigned> permissions = std::nullopt,
                        Links links = Links::Replace,
                        const std::function<bool()>& unchanged = nullptr);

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
                         Links links = Links::Replace,
                         const std::function<bool()>& unchanged = nullptr);

// Copies the file `from` over `to` in the same way; the copy gets the permissions of
// `from`, and its owner may write it (a copy from a read-only folder could otherwise
// never be replaced). Throws FileError.
void CopyFileReplacing(const std::string& from, const std::string& to, std::size_t maxBytes);

// The file a path names once every symbolic link on its last component is followed (a
// relative link counts from its own folder); the path itself when it is no link. The
// end may not exist (a dangling link). Throws FileError for a loop of links.
std::string FollowLinks(const std::string& path);

// Whether the names that earlier versions gave their temporary files ("<target>.new<pid>",
// unlocked) count. Earlier versions wrote only beside the calendar's own files in its own
// folder; anywhere else such a name is the user's own file.
enum class OldTemporaryNames { Excluded, Included };

// True for the name of a temporary file that WriteFileReplacing makes for the file
// `target` (a name without folder), or, when included, that earlier versions made.
bool IsTemporaryNameOf(const std::string& name, const std::string& target,
                       OldTemporaryNames old = OldTemporaryNames::Included);

// Removes from the folder the temporary files that replaces of files named as `ownFile`
// accepts left behind when their process died. A replace in progress, in this process
// or another, is never touched. Files of the earlier versions' names are moved into the
// folder `oldNamesKeptIn` (made when missing) when one is given, under their own names.
// Returns the names removed or moved; faults are skipped silently.
std::vector<std::string> RemoveLeftoverTemporaryFiles(
    const std::string& folder, const std::function<bool(const std::string& name)>& ownFile,
    OldTemporaryNames old = OldTemporaryNames::Excluded, const std::string& oldNamesKeptIn = {});

// Tries to hold an exclusive lock on a folder, so that cooperating processes read, merge
// and replace a file of it one at a time; the lock is held while the object lives. Waits
// at most `patience` for another holder and then gives up: the caller must check Held()
// and write nothing without it (a busy folder is told with FileBusyError by the callers).
// The wait is short so that a window can repaint between tries.
inline constexpr std::chrono::milliseconds FolderLockPatience{200};
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder,
                      std::chrono::milliseconds patience = FolderLockPatience);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  // Why the lock is not held: EWOULDBLOCK while another holder keeps it, else the errno
  // of opening or locking the folder; 0 when held.
  int Error() const { return error_; }
  // Throws FileBusyError (another holder) or FileError (the folder cannot be locked),
  // naming the file about to be saved, unless the lock is held.
  void Require(const std::string& file) const;

 private:
  int fd_ = -1;
  int error_ = 0;
};

// Which folder a path names now (device and inode): a disk unmounted or another mounted
// in its place gives another identity under the same name.
struct FolderIdentity {
  unsigned long long Device = 0;
  unsigned long long Inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};
// The identity, or no value when the folder does not exist (a missing folder on the way or
// a file in its place: `error` gets ENOENT or ENOTDIR).
std::optional<FolderIdentity> IdentityOfFolder(const std::string& folder, int& error);

// Throws FileError ("Cannot <action> file "<shownAs>"", the reason) when the file at
// `path` exists and is read-only: the user may not write it, or it has no write permission
// for anyone (which a user with every right, root, takes as the owner's wish too). A
// missing file passes. `shownAs` is the name the user knows (a link), else `path`.
void RefuseReadOnlyFile(const std::string& path, const std::string& action,
                        const std::string& shownAs = {});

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
