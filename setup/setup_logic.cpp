/*
 * Prepares and starts the calendar's installation apart from any window. It finds which installer
 * library the system folder holds, writes the configuration and the installer script into Setup's
 * folder, builds the launch command and runs it as a child process without a display.
 * InstallWithoutQuestions sets ExeDir and InstallerDll before calling PrepareInstallation, which
 * reads both through WriteInstallerScript and LaunchCommand, so those calls must not come first.
 * NextClicked and BackClicked move a WizardPages value through the pages and into the Install
 * state.
 */
#include "setup_logic.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "command_line.h"
#include "file_io.h"
#include "windows_drive.h"

// Script and configuration file names are appended to it with no separator, so it must keep its
// trailing '/'.
std::string ExeDir;
short InstallerDll = 0;

namespace {

// Far more than any configuration the calendar writes; a larger file is not one.
constexpr std::size_t MaxConfigurationBytes = 16 * 1024 * 1024;

const char* const UninstallLineSetupx =
    R"(HKLM,"Software\Microsoft\Windows\CurrentVersion\Uninstall\Almaquin",UninstallString,,"%10%\rundll32.exe setupx.dll,InstallHinfSection DefaultUninstall 132 %17%\Almaquin.inf")";
const char* const UninstallLineSetupapi =
    R"(HKLM,"Software\Microsoft\Windows\CurrentVersion\Uninstall\Almaquin",UninstallString,,"%10%\rundll32.exe setupapi.dll,InstallHinfSection DefaultUninstall 132 %17%\Almaquin.inf")";
const char* const RunLine =
    R"(HKLM,"Software\Microsoft\Windows\CurrentVersion\Run",Almaquin,,"%24%\Progra~1\Almaquin\Almaquin.exe")";

}  // namespace

void ResetSetupState() {
  ExeDir.clear();
  InstallerDll = 0;
}

// The error_code overloads report an unreadable path as absent instead of throwing. Since
// setupx.dll is tested first, a folder holding both libraries gives 1.
short InstallerDllIn(const std::string& systemDir) {
  std::error_code error;
  if (std::filesystem::exists(systemDir + "/setupx.dll", error)) return 1;
  if (std::filesystem::exists(systemDir + "/setupapi.dll", error)) return 2;
  return 0;
}

// For example "/opt/setup/" gives "/opt/setup/system", and "/opt/setup/./" gives the same after
// normalizing.
std::string SystemDirectoryOf(const std::string& exeDir) {
  return (std::filesystem::path(exeDir) / "system").lexically_normal().string();
}

// clang-format off
std::vector<std::string> BaseConfigurationLines(bool usa) {
  // Texts with a blank are in double quotes so that comma text reads each as one item; one-word
  // texts such as Christmas stay bare.
  std::vector<std::string> lines{
      "DSTBegin=5103",
      "DSTEnd=5110",
      "TBarSnd=tbar.wav",
      "CalSnd=cal.wav",
      "NotesSnd=note.wav",
      "ToDoSnd=remind.wav",
      R"(01011="New Year's Day")",
      "25121=Christmas",
      "EasterRec=4095",
      "EasterHol=0",
  };
  if (usa) {
    lines.insert(lines.end(), {
        R"(04071="Independence Day")",
        R"(11111="Veterans' Day")",
        R"(62011="Martin Luther King Jr Day")",
        R"(62021="Presidents' Day")",
        R"(82051="Memorial Day")",
        R"(42091="Labor Day")",
        R"(52101="Columbus Day")",
        "75111=Thanksgiving",
    });
  }
  return lines;
}

std::vector<std::string> InstallerScriptLines(short installerDll, bool runAtStartup) {
  std::vector<std::string> lines{
      ";Almaquin Setup",
      "",
      "[Version]",
      R"(signature="$chicago$")",
      "",
      "[DefaultInstall]",
      "CopyFiles=Almaquin.files, Almaquin.inf",
      "AddReg=Registry.Add",
      "UpdateInis=Almaquin.Ini.Add",
      "",
      "[DefaultUninstall]",
      "DelFiles=Almaquin.files, Almaquin.inf",
      "DelReg=Registry.Add",
      "UpdateInis=Almaquin.Ini.Del",
      "",
      "[SourceDisksNames]",
      R"(1="Almaquin Disk","",0)",
      "",
      "[DestinationDirs]",
      "Almaquin.inf=17",
      R"(Almaquin.files=24,progra~1\Almaquin)",
      "",
      "[Almaquin.files]",
      "Almaquin.exe",
      "Almaquin.hlp",
      "Almaquin.cnt",
      "Almaquin.ini",
      "cal.wav",
      "note.wav",
      "remind.wav",
      "tbar.wav",
      "Readme.1st",
      "new.jpg",
      "fq.jpg",
      "full.jpg",
      "lq.jpg",
      "",
      "[Almaquin.inf]",
      "Almaquin.inf",
      "",
      "[Registry.Add]",
      R"(HKLM,"Software\Microsoft\Windows\CurrentVersion\Uninstall\Almaquin",DisplayName,,"Almaquin")",
  };
  // These values belong to the [Registry.Add] section, so they must follow its DisplayName line
  // and come before the blank line that closes it. An installerDll other than 1 or 2 adds no
  // uninstall value.
  if (installerDll == 1) lines.push_back(UninstallLineSetupx);
  if (installerDll == 2) lines.push_back(UninstallLineSetupapi);
  if (runAtStartup) lines.push_back(RunLine);
  lines.insert(lines.end(), {
      "",
      "[Almaquin.Ini.Add]",
      R"(setup.ini, progman.groups,,"group1=Almaquin")",
      R"(setup.ini, group1,, ""Almaquin","%24%\Progra~1\Almaquin\Almaquin.exe"")",
      "",
      "[Almaquin.Ini.Del]",
      R"(setup.ini, progman.groups,,"group1=Almaquin")",
      R"(setup.ini, group1,,"Almaquin")",
      "",
  });
  return lines;
}
// clang-format on

std::string LaunchCommand(short installerDll, const std::string& exeDir) {
  // With installerDll 2 and exeDir "/d/" the result is "rundll32.exe
  // setupapi.dll,InstallHinfSection DefaultInstall 132 /d/" followed by the script name; any other
  // value, 0 included, gives the empty text.
  std::string library;
  if (installerDll == 1) library = "setupx.dll";
  if (installerDll == 2) library = "setupapi.dll";
  if (library.empty()) return {};
  return "rundll32.exe " + library + ",InstallHinfSection DefaultInstall 132 " + exeDir +
         "Almaquin.inf";
}

extern char** environ;

std::string EarlierConfigurationPath(const std::string& driveRoot) {
  return ResolveNoCase(driveRoot, {"progra~1", "Almaquin", "Almaquin.ini"}).string();
}

void WriteInstallerScript(bool runAtStartup) {
  WriteFileReplacing(ExeDir + "Almaquin.inf",
                     JoinLinesCrLf(InstallerScriptLines(InstallerDll, runAtStartup)));
}

// The configuration is written before the script, and the command is returned only after both
// writes succeed, so a throw from either starts nothing. An earlier configuration is split into
// lines and written back as it was, without the base lines.
std::string PrepareInstallation(bool usa, bool runAtStartup, const std::string& driveRoot) {
  const auto earlier = ReadFileIfExists(EarlierConfigurationPath(driveRoot), MaxConfigurationBytes);
  const auto lines = earlier ? SplitLines(*earlier) : BaseConfigurationLines(usa);
  WriteFileReplacing(ExeDir + "Almaquin.ini", JoinLinesCrLf(lines));
  WriteInstallerScript(runAtStartup);
  return LaunchCommand(InstallerDll, ExeDir);
}

std::string InstalledProgramPath(const std::string& driveRoot) {
  return ResolveNoCase(driveRoot, {"progra~1", "Almaquin", "Almaquin.exe"}).string();
}

int RunAndWait(const ProgramCall& call, std::string* why) {
  // argv points into call's strings, which live for the whole call; const_cast is needed only
  // because posix_spawn takes non-const pointers.
  std::vector<char*> argv{const_cast<char*>(call.Program.c_str())};
  for (const auto& argument : call.Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env;
  // Keeps every entry except those starting with DISPLAY=, WAYLAND_DISPLAY= or QT_QPA_PLATFORM=;
  // rfind from position 0 matches only at the start, so MY_DISPLAY=1 is kept.
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
        text.rfind("QT_QPA_PLATFORM=", 0) != 0)
      env.push_back(*variable);
  }
  env.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno, and it does not search PATH, so
  // call.Program must be a path to the file.
  if (const int error = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data())) {
    *why = std::strerror(error);
    return -1;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) {
      *why = std::strerror(errno);
      return -1;
    }
  // A normal end gives the child's own exit code, 0 included; an end by a signal gives -1 with the
  // signal number in *why.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  *why = "it ended by signal " + std::to_string(WTERMSIG(status));
  return -1;
}

int InstallWithoutQuestions(const std::vector<std::string>& arguments, const std::string& exeDir,
                            const std::string& systemDir, const std::string& driveRoot) {
  // Accepts exactly {"usa"}, {"other"}, or either followed by "--autostart"; {"--autostart",
  // "usa"} or three arguments give the usage and 2.
  const bool known =
      !arguments.empty() && (arguments[0] == "usa" || arguments[0] == "other") &&
      (arguments.size() == 1 || (arguments.size() == 2 && arguments[1] == "--autostart"));
  if (!known) {
    std::cerr << "usage: Setup --install usa|other [--autostart]\n";
    return 2;
  }
  ExeDir = exeDir;
  InstallerDll = InstallerDllIn(systemDir);
  if (InstallerDll == 0) {
    std::cerr << "Setup requires setupx.dll or setupapi.dll (looked in " << systemDir << ")\n";
    return 1;
  }
  try {
    const std::string command =
        PrepareInstallation(arguments[0] == "usa", arguments.size() == 2, driveRoot);
    std::string why;
    const auto call = ProgramCallOf(command, systemDir, driveRoot, &why);
    // A missing call keeps the reason ProgramCallOf put in why; a -1 from RunAndWait keeps its
    // own.
    const int code = call ? RunAndWait(*call, &why) : -1;
    if (code != 0) {
      // A positive code replaces the reason, since the installer has printed its own messages.
      if (code > 0)
        why = "it failed (exit code " + std::to_string(code) + "); see its messages above";
      std::cerr << "Setup: the installer did not install Almaquin: " << why << "\n";
      return 1;
    }
  } catch (const std::exception& fault) {
    std::cerr << "Setup: " << fault.what() << "\n";
    return 1;
  }
  std::cout << InstalledProgramPath(driveRoot) << std::endl;
  return 0;
}

// With PageCount 3: from page 0 Next shows page 1 with Back; from 1 it shows page 2 and the
// caption becomes Install; from 2 the index becomes 3 and InstallPressed is returned, with
// ShownPage left at 2.
NextOutcome NextClicked(WizardPages& pages) {
  ++pages.PageIndex;
  if (pages.PageIndex < PageCount) {
    pages.BackVisible = true;
    pages.ShownPage = pages.PageIndex;
    if (pages.PageIndex == PageCount - 1) pages.NextCaption = "&Install";
    return NextOutcome::PageShown;
  }
  // Install stays on the last page; pressed again after a failure, it runs again.
  pages.PageIndex = PageCount;
  pages.BackVisible = false;
  return NextOutcome::InstallPressed;
}

void BackClicked(WizardPages& pages) {
  // Back is hidden on the first page and after Install.
  if (pages.PageIndex <= 0 || pages.PageIndex >= PageCount) return;
  --pages.PageIndex;
  pages.ShownPage = pages.PageIndex;
  if (pages.PageIndex != PageCount - 1) pages.NextCaption = "&Next";
  if (pages.PageIndex == 0) pages.BackVisible = false;
}
