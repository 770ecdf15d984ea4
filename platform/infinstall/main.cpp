// This platform's INF installer, present in the system directory as setupapi.dll and
// started as "setupapi.dll InstallHinfSection <section> <mode> <script path>" (the last
// three as one argument, as rundll32 hands its command tail to the entry). It works on the
// Windows drive of the user who runs it; what it did is in the drive's setupapi.log, and
// its faults go to the standard error as well. A run that fails says so in a window when
// there is a display to show one, as a desktop installer does.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "inf_installer.h"
#include "windows_drive.h"

#ifdef ALMAQUIN_INSTALLER_WINDOW
#include <QApplication>
#include <QMessageBox>
#endif

namespace {

std::filesystem::path OwnProgram(const char* argv0) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self;
  return std::filesystem::absolute(argv0, error);
}

void ShowFailure(int argc, char* argv[], const std::string& message) {
#ifdef ALMAQUIN_INSTALLER_WINDOW
  const bool display = std::getenv("DISPLAY") != nullptr ||
                       std::getenv("WAYLAND_DISPLAY") != nullptr ||
                       std::getenv("QT_QPA_PLATFORM") != nullptr;
  if (!display) return;
  QApplication app(argc, argv);
  QMessageBox::critical(nullptr, QStringLiteral("Installer"), QString::fromLocal8Bit(message));
#else
  (void)argc;
  (void)argv;
  (void)message;
#endif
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

  const InstallReport report = InstallHinfSection(tail, UserInstallerPlaces(OwnProgram(argv[0])));
  for (const auto& note : report.Notes) std::cerr << "setupapi.dll: note: " << note << '\n';
  for (const auto& fault : report.Errors) std::cerr << "setupapi.dll: error: " << fault << '\n';
  if (report.Succeeded()) return 0;
  ShowFailure(argc, argv, FailureMessage(tail, report));
  return 1;
}
