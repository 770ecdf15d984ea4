// Whole-file reading, writing and copying for Setup and the INF installer. Neither links
// the calendar's storage, so they keep their own small set. Files are bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A fault of the file system; what() names the file and the reason, ready to show.
class FileFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole content of a file, or no value when nothing of that name exists. Throws
// FileFault when something of that name exists but is no regular file, holds more than
// maxBytes bytes or cannot be read.
std::optional<std::string> ReadFileIfPresent(const std::string& path, std::size_t maxBytes);

// The whole content of a file; a missing file is a FileFault too.
std::string ReadWholeFile(const std::string& path, std::size_t maxBytes);

// Replaces (or creates) the file: the new content is written and flushed beside it and
// then renamed over it, so a reader sees the old file or the new one, never a mixture.
// A replaced file keeps its permissions. Throws FileFault and leaves the old file whole.
void ReplaceFileContent(const std::string& path, const std::string& content);

// Copies the file `from` over `to` the same way (beside, then renamed over); the copy gets
// the permissions of `from`. Throws FileFault.
void CopyFileReplacing(const std::string& from, const std::string& to);

// The lines of a text: CR LF, a lone CR and a lone LF each end a line; a last line
// without a line end counts, an empty text has no lines.
std::vector<std::string> SplitTextLines(const std::string& text);

// The lines as file content, CR LF after every line.
std::string JoinCrLf(const std::vector<std::string>& lines);
