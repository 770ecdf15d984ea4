// This platform's INF installer, present in the system directory as setupapi.dll and
// started as "setupapi.dll InstallHinfSection <section> <mode> <script path>" (the last
// three as one argument, as rundll32 hands its command tail to the entry). It works on the
// Windows drive of the user who runs it; what it did is in the drive's setupapi.log, and
// its faults go to the standard error as well.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "inf_installer.h"
#include "windows_drive.h"

namespace {

std::filesystem::path OwnFolder(const char* argv0) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self.parent_path();
  return std::filesystem::absolute(argv0, error).parent_path();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3 || !SameNameNoCase(argv[1], "InstallHinfSection")) {
    std::cerr << "usage: setupapi.dll InstallHinfSection \"<section> <mode> <script path>\"\n";
    return 2;
  }
  // The tail may also come split into words when started by hand.
  std::string tail = argv[2];
  for (int i = 3; i < argc; ++i) tail += std::string(" ") + argv[i];

  const InstallReport report = InstallHinfSection(tail, UserInstallerPlaces(OwnFolder(argv[0])));
  for (const auto& note : report.Notes) std::cerr << "setupapi.dll: note: " << note << '\n';
  for (const auto& fault : report.Errors) std::cerr << "setupapi.dll: error: " << fault << '\n';
  return report.Succeeded() ? 0 : 1;
}
