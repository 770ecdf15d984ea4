// Setup's install step and this platform's installer program together, on a temporary
// drive: the files Setup writes, the launch command it would start, the installed files,
// the registry file, the autostart and menu entries, and the uninstall that the menu
// entry offers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "desktop_entry.h"
#include "desktop_exec.h"
#include "file_io.h"
#include "inf_installer.h"
#include "setup_logic.h"
#include "temp_folder.h"
#include "windows_drive.h"

namespace fs = std::filesystem;

namespace {

// The build's system directory, which holds the installer program as setupapi.dll.
const std::string SystemDir = ALMAQUIN_SYSTEM_DIR;

const std::vector<std::string> DataFiles = {
    "Almaquin.exe", "Almaquin.hlp", "Almaquin.cnt", "cal.wav", "note.wav", "remind.wav",
    "tbar.wav",     "Readme.1st",   "new.jpg",      "fq.jpg",  "full.jpg", "lq.jpg"};

// Setup's own way of running the installer: without a display, so that a failing
// installer does not wait for its window to be closed.
int RunAndWait(const std::vector<std::string>& words) {
  std::string why;
  return ::RunAndWait(ProgramCall{words.front(), {words.begin() + 1, words.end()}}, &why);
}

std::vector<std::string> WordsOf(const ProgramCall& call) {
  std::vector<std::string> words{call.Program};
  words.insert(words.end(), call.Arguments.begin(), call.Arguments.end());
  return words;
}

// A user of its own (XDG folders in a temporary folder) with a distribution folder.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveAndSet("XDG_DATA_HOME", root.File("data"));
    SaveAndSet("XDG_CONFIG_HOME", root.File("config"));
    ResetSetupState();
    fs::create_directories(root.File("my dist"));
    for (const auto& file : DataFiles) root.Write("my dist/" + file, "content of " + file);
    for (const char* size : {"16x16", "48x48"}) {
      fs::create_directories(root.File("my dist/icons/") + size);
      root.Write("my dist/icons/" + std::string(size) + "/Almaquin.png", size);
    }
    ExeDir = root.File("my dist") + "/";
    InstallerDll = InstallerDllIn(SystemDir);
    program = DriveRoot() / "progra~1" / "Almaquin";
    menuEntry = (XdgDataHome() / "applications" / MenuEntryFileName("Almaquin", "Almaquin"))
                    .string();
    autostartEntry =
        (XdgConfigHome() / "autostart" / DesktopFileName("run", {"Almaquin"})).string();
  }
  void TearDown() override {
    for (const auto& [name, value] : saved)
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    ResetSetupState();
  }
  void SaveAndSet(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  // Setup's install step and its launch, waited for here.
  void Install(bool usa, bool runAtStartup) {
    const std::string command = PrepareInstallation(usa, runAtStartup, DriveRoot().string());
    std::string error;
    const auto call = ProgramCallOf(command, SystemDir, DriveRoot(), &error);
    ASSERT_TRUE(call.has_value()) << error;
    ASSERT_EQ(RunAndWait(WordsOf(*call)), 0) << ReadLog();
  }
  std::string ReadLog() const {
    return ReadFileIfExists(InstallerLogOf(DriveRoot()).string(), 1 << 20).value_or("no log");
  }
  std::string Icon(const std::string& size) const {
    return (XdgDataHome() / "icons/hicolor" / size / "apps/almaquin-almaquin.png").string();
  }
  std::string Registry() const {
    return ReadFileIfExists(RegistryFileOf(DriveRoot()).string(), 1 << 20).value_or("");
  }

  TempFolder root;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  fs::path program;
  std::string menuEntry, autostartEntry;
};

TEST_F(EndToEnd, InstallsRegistersAndUninstallsThroughTheMenuEntry) {
  ASSERT_EQ(InstallerDll, 2) << "no setupapi.dll in " << SystemDir;
  Install(true, true);

  // The thirteen files, as Setup's folder holds them, and the script in the INF folder.
  for (const auto& file : DataFiles) {
    SCOPED_TRACE(file);
    EXPECT_EQ(root.Read("data/almaquin/drive_c/progra~1/Almaquin/" + file), "content of " + file);
  }
  EXPECT_EQ(root.Read("data/almaquin/drive_c/progra~1/Almaquin/Almaquin.ini"),
            JoinLinesCrLf(BaseConfigurationLines(true)));
  EXPECT_EQ(root.Read("data/almaquin/drive_c/windows/inf/Almaquin.inf"),
            JoinLinesCrLf(InstallerScriptLines(2, true)));

  EXPECT_EQ(Registry(),
            "REGEDIT4\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
            "Almaquin]\r\n"
            "\"DisplayName\"=\"Almaquin\"\r\n"
            "\"UninstallString\"=\"C:\\\\windows\\\\rundll32.exe setupapi.dll,InstallHinfSection "
            "DefaultUninstall 132 C:\\\\windows\\\\inf\\\\Almaquin.inf\"\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
            "\"Almaquin\"=\"C:\\\\Progra~1\\\\Almaquin\\\\Almaquin.exe\"\r\n\r\n");

  // "Progra~1" of the Run value and the menu item is the folder "progra~1".
  const std::string installed = (program / "Almaquin.exe").string();
  const auto autostart = ReadDesktopFile(autostartEntry);
  ASSERT_EQ(autostart.count("Desktop Entry"), 1u) << autostartEntry;
  EXPECT_EQ(ArgumentsOfExec(autostart.at("Desktop Entry").at("Exec")),
            std::vector<std::string>{installed});

  const auto menu = ReadDesktopFile(menuEntry);
  ASSERT_EQ(menu.count("Desktop Entry"), 1u) << menuEntry;
  for (const auto* entry : {&menu.at("Desktop Entry"), &autostart.at("Desktop Entry")}) {
    EXPECT_EQ(entry->at("Name"), "Almaquin");
    EXPECT_EQ(entry->at("Type"), "Application");
    EXPECT_EQ(entry->at("Path"), program.string());
    EXPECT_EQ(entry->at("Icon"), "almaquin-almaquin");
    EXPECT_EQ(entry->at("Categories"), "Office;Calendar;");
    EXPECT_EQ(entry->at("StartupWMClass"), "Almaquin");  // the class Qt gives the calendar
    EXPECT_FALSE(entry->at("Comment").empty());
  }
  EXPECT_EQ(menu.at("Desktop Entry").at("GenericName"), "Calendar");
  EXPECT_EQ(menu.at("Desktop Entry").at("Comment"),
            "Perpetual calendar with holidays, Moon phases and day notes");
  for (const char* size : {"16x16", "48x48"})
    EXPECT_EQ(ReadFileIfExists(Icon(size), 100).value_or("none"), size);
  // The desktop's own checker, where it is installed.
  if (RunAndWait({"/bin/sh", "-c", "command -v desktop-file-validate >/dev/null"}) == 0) {
    EXPECT_EQ(RunAndWait({"/usr/bin/desktop-file-validate", menuEntry}), 0);
    EXPECT_EQ(RunAndWait({"/usr/bin/desktop-file-validate", autostartEntry}), 0);
  }
  EXPECT_EQ(ArgumentsOfExec(menu.at("Desktop Entry").at("Exec")),
            std::vector<std::string>{installed});
  EXPECT_EQ(menu.at("Desktop Entry").at("Actions"), "Uninstall;");
  ASSERT_EQ(menu.count("Desktop Action Uninstall"), 1u);
  EXPECT_EQ(menu.at("Desktop Action Uninstall").at("Name"), "Uninstall");
  const auto uninstall = ArgumentsOfExec(menu.at("Desktop Action Uninstall").at("Exec"));
  ASSERT_TRUE(uninstall.has_value());
  // The uninstall runs the installer's own copy in the drive, not the one it came from,
  // and asks first, naming the folder where the notes stay.
  const fs::path installerCopy = DriveRoot() / "windows/system/setupapi.dll";
  EXPECT_EQ(*uninstall,
            (std::vector<std::string>{installerCopy.string(), "--ask", "Almaquin",
                                      program.string(), "InstallHinfSection",
                                      R"(DefaultUninstall 132 C:\windows\inf\Almaquin.inf)"}));
  EXPECT_EQ(ReadFileBytes(installerCopy.string(), 64 << 20),
            ReadFileBytes(SystemDir + "/setupapi.dll", 64 << 20));

  // The calendar wrote notes and a page beside itself; the uninstall leaves them and
  // nothing else, with the folder it was installed from gone.
  root.Write("data/almaquin/drive_c/progra~1/Almaquin/Aq2024.dat", "my notes");
  root.Write("data/almaquin/drive_c/progra~1/Almaquin/August1999.htm", "my page");
  fs::remove_all(root.File("my dist"));
  ASSERT_EQ(RunAndWait(*uninstall), 0) << ReadLog();
  for (const auto& file : DataFiles) EXPECT_FALSE(fs::exists(program / file)) << file;
  EXPECT_FALSE(fs::exists(program / "Almaquin.ini"));
  EXPECT_EQ(root.Read("data/almaquin/drive_c/progra~1/Almaquin/Aq2024.dat"), "my notes");
  EXPECT_EQ(root.Read("data/almaquin/drive_c/progra~1/Almaquin/August1999.htm"), "my page");
  EXPECT_FALSE(fs::exists(DriveRoot() / "windows/inf/Almaquin.inf"));
  EXPECT_EQ(Registry(), "REGEDIT4\r\n\r\n");
  EXPECT_FALSE(fs::exists(autostartEntry));
  EXPECT_FALSE(fs::exists(menuEntry));
  for (const char* size : {"16x16", "48x48"}) EXPECT_FALSE(fs::exists(Icon(size))) << size;
}

TEST_F(EndToEnd, WithoutTheRunOptionNothingStartsWithTheDesktop) {
  Install(false, false);
  EXPECT_TRUE(fs::exists(menuEntry));
  EXPECT_FALSE(fs::exists(autostartEntry));
  EXPECT_EQ(Registry().find("CurrentVersion\\Run"), std::string::npos);
  EXPECT_EQ(root.Read("data/almaquin/drive_c/progra~1/Almaquin/Almaquin.ini"),
            JoinLinesCrLf(BaseConfigurationLines(false)));
}

TEST_F(EndToEnd, ASecondInstallationKeepsTheSettingsOfTheFirst) {
  Install(false, false);
  const std::string mine = "Latitude=41.9\r\nTZone=1\r\n24121=Eve\r\nEasterRec=64\r\n";
  root.Write("data/almaquin/drive_c/progra~1/Almaquin/Almaquin.ini", mine);
  Install(true, true);
  EXPECT_EQ(root.Read("my dist/Almaquin.ini"), mine);
  EXPECT_EQ(root.Read("data/almaquin/drive_c/progra~1/Almaquin/Almaquin.ini"), mine);
  EXPECT_TRUE(fs::exists(autostartEntry));
}

TEST_F(EndToEnd, AMissingDataFileFailsTheInstallerAndInstallsNothing) {
  fs::remove(root.File("my dist/full.jpg"));
  const std::string command = PrepareInstallation(true, false, DriveRoot().string());
  const auto call = ProgramCallOf(command, SystemDir, DriveRoot(), nullptr);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(RunAndWait(WordsOf(*call)), 1);
  EXPECT_FALSE(fs::exists(program));
  EXPECT_FALSE(fs::exists(menuEntry));
  EXPECT_NE(ReadLog().find("full.jpg"), std::string::npos);
}

TEST_F(EndToEnd, WithoutQuestionsTheInstallersFailureIsSetupsFailure) {
  fs::remove(root.File("my dist/full.jpg"));
  EXPECT_EQ(InstallWithoutQuestions({"usa"}, ExeDir, SystemDir, DriveRoot().string()), 1);
  EXPECT_FALSE(fs::exists(program));
  root.Write("my dist/full.jpg", "content of full.jpg");
  EXPECT_EQ(InstallWithoutQuestions({"usa"}, ExeDir, SystemDir, DriveRoot().string()), 0);
  EXPECT_TRUE(fs::exists(program / "Almaquin.exe"));
  EXPECT_EQ(InstalledProgramPath(DriveRoot().string()), (program / "Almaquin.exe").string());
}

}  // namespace
