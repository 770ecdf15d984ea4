// Setup's logic: the base configuration, the installer script and its launch command,
// the installer library of the system, the wizard's pages and the install step's files.
#include "setup_logic.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "file_io.h"
#include "temp_folder.h"
#include "unprivileged_user.h"
#include "usa_configuration.h"

namespace {

// Puts a CR before every LF, so the raw listings below, written with plain line ends, compare
// equal to text joined with CR LF: "a\nb" becomes "a\r\nb".
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The script exactly as the installer must receive it, for setupx.dll with the Run value.
const std::string ScriptSetupxWithRun = WithCrLf(R"(;Almaquin Setup

[Version]
signature="$chicago$"

[DefaultInstall]
CopyFiles=Almaquin.files, Almaquin.inf
AddReg=Registry.Add
UpdateInis=Almaquin.Ini.Add

[DefaultUninstall]
DelFiles=Almaquin.files, Almaquin.inf
DelReg=Registry.Add
UpdateInis=Almaquin.Ini.Del

[SourceDisksNames]
1="Almaquin Disk","",0

[DestinationDirs]
Almaquin.inf=17
Almaquin.files=24,progra~1\Almaquin

[Almaquin.files]
Almaquin.exe
Almaquin.hlp
Almaquin.cnt
Almaquin.ini
cal.wav
note.wav
remind.wav
tbar.wav
Readme.1st
new.jpg
fq.jpg
full.jpg
lq.jpg

[Almaquin.inf]
Almaquin.inf

[Registry.Add]
HKLM,"Software\Microsoft\Windows\CurrentVersion\Uninstall\Almaquin",DisplayName,,"Almaquin"
HKLM,"Software\Microsoft\Windows\CurrentVersion\Uninstall\Almaquin",UninstallString,,"%10%\rundll32.exe setupx.dll,InstallHinfSection DefaultUninstall 132 %17%\Almaquin.inf"
HKLM,"Software\Microsoft\Windows\CurrentVersion\Run",Almaquin,,"%24%\Progra~1\Almaquin\Almaquin.exe"

[Almaquin.Ini.Add]
setup.ini, progman.groups,,"group1=Almaquin"
setup.ini, group1,, ""Almaquin","%24%\Progra~1\Almaquin\Almaquin.exe""

[Almaquin.Ini.Del]
setup.ini, progman.groups,,"group1=Almaquin"
setup.ini, group1,,"Almaquin"

)");

// For setupapi.dll without the Run value: [Registry.Add] has two lines.
const std::string ScriptSetupapiWithoutRun = WithCrLf(R"(;Almaquin Setup

[Version]
signature="$chicago$"

[DefaultInstall]
CopyFiles=Almaquin.files, Almaquin.inf
AddReg=Registry.Add
UpdateInis=Almaquin.Ini.Add

[DefaultUninstall]
DelFiles=Almaquin.files, Almaquin.inf
DelReg=Registry.Add
UpdateInis=Almaquin.Ini.Del

[SourceDisksNames]
1="Almaquin Disk","",0

[DestinationDirs]
Almaquin.inf=17
Almaquin.files=24,progra~1\Almaquin

[Almaquin.files]
Almaquin.exe
Almaquin.hlp
Almaquin.cnt
Almaquin.ini
cal.wav
note.wav
remind.wav
tbar.wav
Readme.1st
new.jpg
fq.jpg
full.jpg
lq.jpg

[Almaquin.inf]
Almaquin.inf

[Registry.Add]
HKLM,"Software\Microsoft\Windows\CurrentVersion\Uninstall\Almaquin",DisplayName,,"Almaquin"
HKLM,"Software\Microsoft\Windows\CurrentVersion\Uninstall\Almaquin",UninstallString,,"%10%\rundll32.exe setupapi.dll,InstallHinfSection DefaultUninstall 132 %17%\Almaquin.inf"

[Almaquin.Ini.Add]
setup.ini, progman.groups,,"group1=Almaquin"
setup.ini, group1,, ""Almaquin","%24%\Progra~1\Almaquin\Almaquin.exe""

[Almaquin.Ini.Del]
setup.ini, progman.groups,,"group1=Almaquin"
setup.ini, group1,,"Almaquin"

)");

// The base configuration as CR LF text, built from the OtherBaseLines list; UsaHolidays is what
// the U.S.A. variant appends after it.
const std::string BaseOther = CrLfTextOf(OtherBaseLines);
const std::string UsaHolidays = CrLfTextOf(UsaHolidayLines);

// Resets Setup's shared state before and after each test, so values one test assigns do not reach
// the next.
class SetupState : public ::testing::Test {
 protected:
  void SetUp() override { ResetSetupState(); }
  void TearDown() override { ResetSetupState(); }
};

TEST(InstallerScript, IsTheListingCharacterForCharacter) {
  // Variant 1 names setupx.dll and variant 2 names setupapi.dll; the first call asks for the Run
  // line and the second does not, matching the two listings above.
  EXPECT_EQ(JoinLinesCrLf(InstallerScriptLines(1, true)), ScriptSetupxWithRun);
  EXPECT_EQ(JoinLinesCrLf(InstallerScriptLines(2, false)), ScriptSetupapiWithoutRun);
}

TEST(InstallerScript, EachVariantNamesOneLibraryAndItsRunLineOnlyWhenAsked) {
  const std::string runLine =
      R"(HKLM,"Software\Microsoft\Windows\CurrentVersion\Run",Almaquin,,"%24%\Progra~1\Almaquin\Almaquin.exe")";
  // All four combinations of library and Run line.
  for (const short dll : {1, 2})
    for (const bool run : {false, true}) {
      SCOPED_TRACE("InstallerDll " + std::to_string(dll) + (run ? " with Run" : " without Run"));
      const std::string text = JoinLinesCrLf(InstallerScriptLines(dll, run));
      // The library not chosen must not appear anywhere: variant 1 holds no setupapi.dll and
      // variant 2 no setupx.dll.
      EXPECT_EQ(text.find(dll == 1 ? "setupapi.dll" : "setupx.dll"), std::string::npos);
      EXPECT_EQ(text.find(runLine) != std::string::npos, run);
      // find and rfind agree only when the header occurs at most once, so every variant has a
      // single [Registry.Add] section.
      EXPECT_EQ(text.find("[Registry.Add]\r\n"), text.rfind("[Registry.Add]\r\n"));
      // Every variant ends in an empty line followed by CR LF.
      EXPECT_EQ(text.substr(text.size() - 5), "\"\r\n\r\n");
    }
}

TEST(BaseConfiguration, OtherHasTheTenBaseLinesAndUsaAddsItsHolidaysOnce) {
  // The U.S.A. configuration is the other one with the holiday lines appended after it, not merged
  // into it.
  EXPECT_EQ(JoinLinesCrLf(BaseConfigurationLines(false)), BaseOther);
  EXPECT_EQ(JoinLinesCrLf(BaseConfigurationLines(true)), BaseOther + UsaHolidays);
  // Each name, the text before the first '=', may occur only once. A line without '=' counts
  // whole, since substr up to npos takes the rest, and a repeated name fails with its line.
  std::set<std::string> names;
  for (const auto& line : BaseConfigurationLines(true))
    EXPECT_TRUE(names.insert(line.substr(0, line.find('='))).second) << line;
}

TEST(LaunchCommand, NamesTheLibraryAndTheUnquotedScriptPath) {
  // The script path is the given folder with Almaquin.inf appended and no quotes, even when it
  // holds a blank, as in "my dist".
  EXPECT_EQ(LaunchCommand(1, "/home/u/my dist/"),
            "rundll32.exe setupx.dll,InstallHinfSection DefaultInstall 132 /home/u/my "
            "dist/Almaquin.inf");
  EXPECT_EQ(LaunchCommand(2, "/opt/almaquin/dist/"),
            "rundll32.exe setupapi.dll,InstallHinfSection DefaultInstall 132 "
            "/opt/almaquin/dist/Almaquin.inf");
}

TEST(InstallerDllIn, TellsWhichLibraryTheSystemDirectoryHolds) {
  struct Row {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    short expected;
  };
  // InstallerDllIn returns 1 for setupx.dll, 2 for setupapi.dll and 0 when neither exists.
  // setupx.dll wins when both exist, a folder of that name is enough, and letter case must match.
  const Row rows[] = {
      {"neither", {"kernel32.dll"}, {}, 0},
      {"only setupapi.dll", {"setupapi.dll"}, {}, 2},
      {"only setupx.dll", {"setupx.dll"}, {}, 1},
      {"both: setupx.dll first", {"setupapi.dll", "setupx.dll"}, {}, 1},
      {"a folder of that name counts", {}, {"setupapi.dll"}, 2},
      {"names are exact on this system", {"SETUPAPI.DLL"}, {}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh system folder for each row, so files from one row never count in the next.
    TempFolder system;
    for (const auto& file : row.files) system.Write(file, "x");
    for (const auto& folder : row.folders) std::filesystem::create_directory(system.File(folder));
    EXPECT_EQ(InstallerDllIn(system.Dir()), row.expected);
  }
  // A system directory that does not exist gives 0, the same as one holding neither library.
  EXPECT_EQ(InstallerDllIn("/no/such/folder"), 0);
}

TEST(SystemDirectoryOf, IsTheSystemFolderInsideSetupsFolderWhereverItIs) {
  // "system" is appended with no trailing slash, and blanks or an ampersand in the path pass
  // through unchanged.
  EXPECT_EQ(SystemDirectoryOf("/work/build/dist/"), "/work/build/dist/system");
  EXPECT_EQ(SystemDirectoryOf("/media/usb & co/my dist/"), "/media/usb & co/my dist/system");
}

TEST(WizardPages, NextAndBackWalkThePagesAndInstallEndsThem) {
  WizardPages pages;
  // Checks the four values the wizard keeps: the logical page index, the page on screen, whether
  // Back shows, and the Next button's caption.
  auto expectState = [&](int index, int shown, bool back, const char* caption) {
    EXPECT_EQ(pages.PageIndex, index);
    EXPECT_EQ(pages.ShownPage, shown);
    EXPECT_EQ(pages.BackVisible, back);
    EXPECT_EQ(pages.NextCaption, caption);
  };
  expectState(0, 0, false, "&Next");
  BackClicked(pages);  // Back is hidden on the first page; pressing it changes nothing
  expectState(0, 0, false, "&Next");
  EXPECT_EQ(NextClicked(pages), NextOutcome::PageShown);
  expectState(1, 1, true, "&Next");
  EXPECT_EQ(NextClicked(pages), NextOutcome::PageShown);
  // The last page, index 2, turns the Next caption into Install.
  expectState(2, 2, true, "&Install");
  BackClicked(pages);
  expectState(1, 1, true, "&Next");
  BackClicked(pages);
  expectState(0, 0, false, "&Next");

  NextClicked(pages);
  NextClicked(pages);
  // From page 0, two clicks reach page 2, and the third presses Install instead of showing a page.
  EXPECT_EQ(NextClicked(pages), NextOutcome::InstallPressed);
  // Pressing Install moves PageIndex to PageCount while page 2 stays on screen with Back hidden.
  expectState(PageCount, 2, false, "&Install");
  // After a failed install the wizard stays; Install again repeats the step, Back stays off.
  BackClicked(pages);
  expectState(PageCount, 2, false, "&Install");
  EXPECT_EQ(NextClicked(pages), NextOutcome::InstallPressed);
  expectState(PageCount, 2, false, "&Install");
}

// A Setup folder and a drive, each in its own temporary folder.
class InstallStep : public SetupState {
 protected:
  // The base SetUp runs first so its reset does not undo what follows. ExeDir becomes the Setup
  // folder and library 2 is chosen, so the expected script is the setupapi.dll listing.
  void SetUp() override {
    SetupState::SetUp();
    ExeDir = dist.Dir();
    InstallerDll = 2;
  }
  TempFolder dist;
  TempFolder drive;
};

TEST_F(InstallStep, WritesTheBaseConfigurationForTheCountryAndTheScript) {
  for (const bool usa : {false, true}) {
    SCOPED_TRACE(usa ? "U.S.A." : "Other");
    // The second argument false asks for no Run line; the returned command is the launch command
    // for library 2 and the Setup folder.
    const std::string command = PrepareInstallation(usa, false, drive.Dir());
    EXPECT_EQ(dist.Read("Almaquin.ini"), usa ? BaseOther + UsaHolidays : BaseOther);
    EXPECT_EQ(dist.Read("Almaquin.inf"), ScriptSetupapiWithoutRun);
    EXPECT_EQ(command, LaunchCommand(2, dist.Dir()));
  }
}

TEST_F(InstallStep, CarriesTheEarlierInstallationsLinesOverWhateverTheCountry) {
  // Folder names on the drive ignore letter case, and the lines come back with CR LF.
  std::filesystem::create_directories(drive.File("Progra~1/ALMAQUIN"));
  // An LF, a lone CR, a CR LF and an empty line, with no line end after the last line. Each
  // becomes CR LF, so the copy ends in "EasterRec=1\r\n".
  const std::string earlier = "Latitude=45,5\nTZone=1\r01011=Mine\r\n\r\nEasterRec=1";
  drive.Write("Progra~1/ALMAQUIN/almaquin.ini", earlier);
  // Whatever the country, the earlier file replaces the base configuration and no holiday lines
  // are added.
  for (const bool usa : {false, true}) {
    PrepareInstallation(usa, true, drive.Dir());
    EXPECT_EQ(dist.Read("Almaquin.ini"),
              "Latitude=45,5\r\nTZone=1\r\n01011=Mine\r\n\r\nEasterRec=1\r\n");
  }
  // The script comes from the last call, which asked for the Run line.
  EXPECT_EQ(dist.Read("Almaquin.inf"), JoinLinesCrLf(InstallerScriptLines(2, true)));
}

TEST_F(InstallStep, AFileThatCannotBeWrittenStopsTheStepWithItsName) {
  // A folder where the configuration should go cannot be replaced, not even by root.
  std::filesystem::create_directory(dist.File("Almaquin.ini"));
  try {
    PrepareInstallation(true, false, drive.Dir());
    FAIL() << "no fault";
  } catch (const FileError& fault) {
    // The message holds the full path of the file that could not be written.
    EXPECT_NE(std::string(fault.what()).find(dist.File("Almaquin.ini")), std::string::npos)
        << fault.what();
  }
  // The configuration is written before the script, so a failure on it leaves no script behind.
  EXPECT_FALSE(std::filesystem::exists(dist.File("Almaquin.inf")));

  // A script that cannot be written: the configuration is written, the step still fails.
  std::filesystem::remove(dist.File("Almaquin.ini"));
  std::filesystem::create_directory(dist.File("Almaquin.inf"));
  EXPECT_THROW(PrepareInstallation(true, false, drive.Dir()), FileError);
}

TEST_F(InstallStep, AnEarlierConfigurationThatCannotBeReadStopsTheStep) {
  // The earlier configuration is a folder, so reading it fails; the read comes before either
  // write, so nothing reaches the Setup folder.
  std::filesystem::create_directories(drive.File("progra~1/Almaquin/Almaquin.ini"));
  EXPECT_THROW(PrepareInstallation(true, false, drive.Dir()), FileError);
  EXPECT_FALSE(std::filesystem::exists(dist.File("Almaquin.ini")));
  EXPECT_FALSE(std::filesystem::exists(dist.File("Almaquin.inf")));
}

TEST_F(InstallStep, AReadOnlyFolderGetsNothingAndLeavesNoTemporaryFile) {
  ::chmod(dist.Dir().c_str(), 0555);
  {
    // The folder now allows read and execute only. The step runs as an unprivileged user because
    // root would write regardless, and the user's scope ends before the bits are restored.
    const UnprivilegedUser user;
    if (!user.Active()) GTEST_SKIP() << "cannot act as an unprivileged user here";
    EXPECT_THROW(PrepareInstallation(false, false, drive.Dir()), FileError);
  }
  ::chmod(dist.Dir().c_str(), 0755);
  // Neither file, nor any temporary file from a write, is left in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(dist.Dir()));
}

}  // namespace

TEST_F(InstallStep, WithoutQuestionsAWrongCommandLineOrNoInstallerWritesNothing) {
  TempFolder system;  // no installer in it
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    int code;
  };
  // Code 2 marks a bad command line: no country, an unknown one, or an unknown or repeated option.
  // Code 1 marks a system directory without an installer. Either way nothing is written to the
  // Setup folder or the drive.
  const Row rows[] = {
      {"no country", {}, 2},
      {"an unknown country", {"france"}, 2},
      {"an unknown option", {"usa", "--silent"}, 2},
      {"one option too many", {"usa", "--autostart", "--autostart"}, 2},
      {"no installer in the system directory", {"other"}, 1},
      {"no installer, with autostart", {"usa", "--autostart"}, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(InstallWithoutQuestions(row.arguments, dist.Dir(), system.Dir(), drive.Dir()),
              row.code);
    EXPECT_TRUE(std::filesystem::is_empty(dist.Dir()));
    EXPECT_TRUE(std::filesystem::is_empty(drive.Dir()));
  }
}
