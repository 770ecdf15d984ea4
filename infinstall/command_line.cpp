/*
 * Turns a Windows command line into a ProgramCall, choosing by its first word. A rundll32 first
 * word goes to RunDll. Any other first word is an absolute path of this system, a Windows path
 * mapped under driveRoot, or a bare name looked for in the system directory and then the drive's
 * windows folder. The readers share one scan position `at`: each one moves it past what it read.
 * Errors go through Fail, which writes the reason only when the caller gave somewhere to put it.
 */
#include "command_line.h"

#include "quoted_fields.h"
#include "windows_drive.h"

namespace fs = std::filesystem;

namespace {

void SkipBlanks(const std::string& text, std::size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
}

// Reads one field ended by a blank, with quotes handled as NextQuotedField handles them, and moves
// `at` to the field's end so that the next read starts after it.
std::string NextWord(const std::string& text, std::size_t& at) {
  QuotedField word = NextQuotedField(text, at, ' ');
  at = word.End;
  return std::move(word.Text);
}

// Takes what follows the last '\' or '/': "C:\Windows\rundll32.exe" and "rundll32.exe" both give
// "rundll32.exe", and a path ending in a separator gives "".
std::string BaseNameOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Lets a caller record the reason and fail in one step; a null pointer drops the reason.
bool Fail(std::string* error, const std::string& reason) {
  if (error != nullptr) *error = reason;
  return false;
}

std::optional<ProgramCall> RunDll(const std::string& commandLine, std::size_t at,
                                  const fs::path& systemDir, std::string* error) {
  // The word after rundll32 needs a comma with text on both sides: "X.dll,Entry" gives library
  // "X.dll" and entry "Entry", while ",Entry", "X.dll," and "X.dll" are refused.
  const std::string target = NextWord(commandLine, at);
  const auto comma = target.find(',');
  if (comma == std::string::npos || comma == 0 || comma + 1 == target.size()) {
    Fail(error, "\"" + commandLine + "\" names no library and entry (X.dll,Entry)");
    return std::nullopt;
  }
  const std::string library = target.substr(0, comma);
  const auto names = PathNames(library);
  // Exactly one name and no separator, so the library can only be a file directly in systemDir.
  if (!names || names->size() != 1 || library.find_first_of("\\/") != std::string::npos) {
    Fail(error, "\"" + library + "\" is not the name of a library in the system directory");
    return std::nullopt;
  }
  const fs::path program = ResolveNoCase(systemDir, *names);
  std::error_code ignored;
  if (!fs::is_regular_file(program, ignored)) {
    Fail(error, library + " was not found in the system directory " + systemDir.string());
    return std::nullopt;
  }
  ProgramCall call{program.string(), {target.substr(comma + 1)}};
  // The rest of the line is one raw argument, quotes and inner blanks kept: `setupapi.dll,X "a\b"`
  // gives the arguments X and `"a\b"`.
  SkipBlanks(commandLine, at);
  if (at < commandLine.size()) call.Arguments.push_back(commandLine.substr(at));
  return call;
}

}  // namespace

std::optional<ProgramCall> ProgramCallOf(const std::string& commandLine, const fs::path& systemDir,
                                         const fs::path& driveRoot, std::string* error) {
  std::size_t at = 0;
  const std::string first = NextWord(commandLine, at);
  if (first.empty()) {
    Fail(error, "the command line is empty");
    return std::nullopt;
  }
  const std::string base = BaseNameOf(first);
  if (SameNameNoCase(base, "rundll32.exe") || SameNameNoCase(base, "rundll32"))
    return RunDll(commandLine, at, systemDir, error);

  ProgramCall call;
  std::error_code ignored;
  // A leading '/' is taken as a path of this system and used as it stands, without looking for the
  // file.
  if (first[0] == '/') {
    call.Program = first;
  } else if (first.find_first_of("\\/:") != std::string::npos) {
    const auto onDrive = DrivePathOf(first, driveRoot);
    if (!onDrive) {
      Fail(error, "\"" + first + "\" is not a path on drive C:");
      return std::nullopt;
    }
    call.Program = onDrive->string();
  } else {
    call.Program = first;
    const auto names = PathNames(first);
    if (!names || names->size() != 1) {
      Fail(error, "\"" + first + "\" is not a program name");
      return std::nullopt;
    }
    // If neither folder holds the file, Program stays the bare name.
    for (const fs::path& folder : {systemDir, ResolveNoCase(driveRoot, {"windows"})}) {
      const fs::path candidate = ResolveNoCase(folder, *names);
      if (fs::is_regular_file(candidate, ignored)) {
        call.Program = candidate.string();
        break;
      }
    }
  }
  // Each remaining word becomes one argument; trailing blanks end the loop without adding an empty
  // word.
  for (SkipBlanks(commandLine, at); at < commandLine.size(); SkipBlanks(commandLine, at))
    call.Arguments.push_back(NextWord(commandLine, at));
  return call;
}
