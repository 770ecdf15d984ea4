// Whole-file reading and writing, shared by the calendar's storage, Setup and the INF
// installer. Files are bytes: what a file holds is read and written back byte for byte.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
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

// Replaces (or creates) the file with the content: the complete new content is written
// and flushed to disk beside the old file and then renamed over it, so a reader sees the
// old file or the new one, never a mixture. The file keeps its permissions, or gets the
// given ones. Throws FileError, leaving the old file whole.
void WriteFileReplacing(const std::string& path, const std::string& content,
                        std::optional<unsigned> permissions = std::nullopt);

// Copies the file `from` over `to` in the same way; the copy gets the permissions of
// `from`. Throws FileError.
void CopyFileReplacing(const std::string& from, const std::string& to, std::size_t maxBytes);

// Removes the file when it exists (a missing folder on the way counts as not existing).
// Throws FileError when it exists and stays.
void RemoveFileIfExists(const std::string& path);

// The lines of a text: CR LF, a lone CR and a lone LF each end a line; a last line
// without a line end counts, an empty text has no lines.
std::vector<std::string> SplitLines(const std::string& text);

// The lines joined into file content, CR LF after every line.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);
