// Writes the seed corpus of the Setup side from the project's own code: the base
// configurations and installer scripts Setup writes, its launch command, and what a real
// run of the installer on such a script leaves (the registry file, the uninstall command,
// the menu entry's words). fuzz/make_corpus.sh runs it; the result is kept in fuzz/corpus.
//   almaquin_make_corpus <corpus folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_io.h"
#include "inf_file.h"
#include "inf_installer.h"
#include "registry_file.h"
#include "setup_logic.h"

namespace fs = std::filesystem;

namespace {

void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const fs::path corpus = argv[1];
  Put(corpus / "config_lines/base-usa.ini", JoinLinesCrLf(BaseConfigurationLines(true)));
  Put(corpus / "config_lines/base.ini", JoinLinesCrLf(BaseConfigurationLines(false)));
  for (const char* target : {"inf_script", "inf_install"}) {
    Put(corpus / target / "setupapi-run.inf", JoinLinesCrLf(InstallerScriptLines(2, true)));
    Put(corpus / target / "setupx.inf", JoinLinesCrLf(InstallerScriptLines(1, false)));
  }

  // An installation in a folder of its own: Setup's folder with the files the script
  // lists, a drive, a system directory.
  const fs::path work = fs::temp_directory_path() / "almaquin-make-corpus";
  fs::remove_all(work);
  const fs::path dist = work / "dist";
  fs::create_directories(dist);
  const std::string script = JoinLinesCrLf(InstallerScriptLines(2, true));
  Put(dist / "Almaquin.inf", script);
  const InfFile inf = InfFile::Parse(script);
  for (const InfLine& line : inf.Find("Almaquin.files")->Lines)
    Put(dist / line.Fields[0], "content of " + line.Fields[0]);
  const InstallerPlaces places{work / "drive_c", work / "system" / "setupapi.dll",
                               work / "applications", work / "autostart", work / "icons", {}};
  Put(places.Program, "");
  const std::string launch = LaunchCommand(2, dist.string() + "/");
  Put(corpus / "command_line/launch.txt", launch);
  const std::string tail = launch.substr(launch.find("DefaultInstall"));
  const InstallReport report = InstallHinfSection(tail, places);
  for (const auto& error : report.Errors) std::fprintf(stderr, "install: %s\n", error.c_str());
  if (!report.Succeeded()) return 1;

  const auto registryText = ReadFileBytes(RegistryFileOf(places.DriveRoot).string(), 1 << 20);
  Put(corpus / "registry_file/installed.reg", registryText);
  const RegistryFile registry = RegistryFile::FromText(registryText, "registry.reg");
  const std::string uninstallKey =
      "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Almaquin";
  const std::string uninstall = registry.StringValue(uninstallKey, "UninstallString").value();
  const std::string run =
      registry
          .StringValue("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                       "Almaquin")
          .value();
  Put(corpus / "command_line/uninstall.txt", uninstall);
  Put(corpus / "command_line/run.txt", run);

  // The desktop entry's input: name, program, working folder and arguments, NUL between.
  const std::string program = (places.DriveRoot / "progra~1/Almaquin/Almaquin.exe").string();
  using namespace std::string_literals;
  Put(corpus / "desktop_entry/menu-item.bin",
      "Almaquin\0"s + program + '\0' + (places.DriveRoot / "progra~1/Almaquin").string());
  Put(corpus / "desktop_entry/uninstall.bin",
      "Uninstall\0"s + places.Program.string() + "\0\0InstallHinfSection\0"s +
          uninstall.substr(uninstall.find("DefaultUninstall")));
  fs::remove_all(work);
  return 0;
}
