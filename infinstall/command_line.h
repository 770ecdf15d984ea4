// How a Windows command line becomes a program to start on this platform.
//
// "rundll32.exe X.dll,Entry rest" (rundll32.exe with or without a folder before it) runs
// the program named X.dll in the system directory with the two arguments Entry and rest;
// rest is kept whole, blanks included, since the entry reads it as one text. Any other
// command line names a program: a path on the Windows drive ("C:\folder\prog.exe"), an
// absolute path of this system, or a bare name found in the system directory, the
// Windows directory or the search path; the words after it are its arguments.
//
// Nothing here goes through a shell: the caller starts the program with the argument
// list as it stands.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ProgramCall {
  std::string Program;  // a path, or a bare name to look up in the search path
  std::vector<std::string> Arguments;
};

// The program call of the command line, or no value with the reason in *error.
std::optional<ProgramCall> ProgramCallOf(const std::string& commandLine,
                                         const std::filesystem::path& systemDir,
                                         const std::filesystem::path& driveRoot,
                                         std::string* error);
