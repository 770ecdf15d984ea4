// Command lines as the registry and the menu items hold them (the uninstall command, the
// Run value). A program the line names on the Windows drive or as a library of the
// system directory stays inside that folder, whatever ".." or links the line tries; an
// absolute path of this system is taken only when the line starts with one.
#include "command_line.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Removed with everything in it when the fuzzer exits.
std::optional<TempFolder> folder;
fs::path systemDir, driveRoot;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Inside(const fs::path& path, const fs::path& root) {
  const std::string normal = path.lexically_normal().string();
  const std::string prefix = root.string() + "/";
  return normal == root.string() || normal.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder.emplace();
  systemDir = folder->File("system");
  driveRoot = folder->File("drive_c");
  fs::create_directories(systemDir);
  fs::create_directories(driveRoot / "windows");
  fs::create_directories(driveRoot / "Program Files" / "Almaquin");
  folder->Write("system/setupapi.dll", "");
  folder->Write("drive_c/windows/notepad.exe", "");
  folder->Write("drive_c/Program Files/Almaquin/Almaquin.exe", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto call = ProgramCallOf(line, systemDir, driveRoot, &error);
  if (!call) {
    Check(!error.empty());
    return 0;
  }
  const std::string& program = call->Program;
  Check(!program.empty());
  if (program[0] == '/') {
    const auto start = line.find_first_not_of(" \t\"");
    Check(Inside(program, driveRoot) || Inside(program, systemDir) ||
          (start != std::string::npos && line[start] == '/'));
  } else {
    Check(program.find('/') == std::string::npos);  // a bare name for the search path
  }
  return 0;
}
