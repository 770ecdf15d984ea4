// The INF installer of this platform: reading scripts, the drive's paths, the registry
// file, desktop entries, command lines, and sections run against a temporary drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "desktop_entry.h"
#include "desktop_exec.h"
#include "file_io.h"
#include "inf_file.h"
#include "inf_installer.h"
#include "quoted_fields.h"
#include "registry_file.h"
#include "temp_folder.h"
#include "unprivileged_user.h"
#include "windows_drive.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- reading scripts

TEST(InfFile, FieldsKeepQuotedTextAndDropTheQuotes) {
  // Each row is one script line and what InfFile::Parse must make of it; a row with hasKey false
  // expects an empty Key and the whole line read as a list of fields.
  struct Row {
    const char* name;
    const char* line;
    bool hasKey;
    const char* key;
    std::vector<std::string> fields;
  };
  // Together the rows show that quotes only group text and are then dropped, that a doubled quote
  // inside quotes stands for one quote, that ';' starts a comment only outside quotes, and that
  // "Reboot=" still has a key but no fields.
  const Row rows[] = {
      {"directive with a blank after the comma",
       "CopyFiles=Almaquin.files, Almaquin.inf",
       true,
       "CopyFiles",
       {"Almaquin.files", "Almaquin.inf"}},
      {"quoted comma and blank stay in the field",
       R"(1="Almaquin Disk","",0)",
       true,
       "1",
       {"Almaquin Disk", "", "0"}},
      {"an '=' inside quotes makes no key",
       R"(setup.ini, progman.groups,,"group1=Almaquin")",
       false,
       "",
       {"setup.ini", "progman.groups", "", "group1=Almaquin"}},
      {"the group item with its doubled quotes is one field",
       R"(setup.ini, group1,, ""Almaquin","%24%\Progra~1\Almaquin\Almaquin.exe"")",
       false,
       "",
       {"setup.ini", "group1", "", R"(Almaquin,%24%\Progra~1\Almaquin\Almaquin.exe)"}},
      {"doubled quote inside quotes is one quote", R"(a="say ""hi""")", true, "a", {R"(say "hi")"}},
      {"comment after the line", "Almaquin.inf=17 ; the INF folder", true, "Almaquin.inf", {"17"}},
      {"a quoted ';' is no comment", R"(x="a;b")", true, "x", {"a;b"}},
      {"a key without a value", "Reboot=", true, "Reboot", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each line is wrapped in a section of its own with CRLF line ends, so the section holds
    // exactly that one line.
    const InfFile inf = InfFile::Parse(std::string("[S]\r\n") + row.line + "\r\n");
    // The lookups use "s" and "S" for the section written as [S], so they also check that section
    // names match whatever their letter case.
    ASSERT_NE(inf.Find("s"), nullptr);
    ASSERT_EQ(inf.Find("s")->Lines.size(), 1u);
    const InfLine& line = inf.Find("S")->Lines[0];
    EXPECT_EQ(line.HasKey, row.hasKey);
    EXPECT_EQ(line.Key, row.key);
    EXPECT_EQ(line.Fields, row.fields);
  }
}

TEST(InfFile, SectionsJoinAndLinesContinue) {
  const InfFile inf = InfFile::Parse(
      ";before any section\n[A]\nk=1,\\\n  2\n[b]\nx\n[a]\nk=3\n  ; only a comment\n");
  // The values of every k line in the joined section, in the order written: 1 and 2 from the
  // continued line, then 3 from the later [a].
  EXPECT_EQ(inf.ValuesOf("A", "K"), (std::vector<std::string>{"1", "2", "3"}));
  // [b] holds only "x"; the comment-only line with leading blanks belongs to [a] and must make no
  // line there either.
  EXPECT_EQ(inf.Find("B")->Lines.size(), 1u);
  EXPECT_EQ(inf.Find("b")->Lines[0].Number, 6);
  // FirstValueOf takes the first field of the first matching line, so it gives "1" and not "3".
  EXPECT_EQ(inf.FirstValueOf("a", "k"), "1");
  EXPECT_EQ(inf.Find("missing"), nullptr);
}

// One splitting rule for two separators: with ',' an empty text is one empty field and a trailing
// comma adds an empty field, while with ' ' any run of blanks or tabs separates words and an
// all-blank text has no words at all.
TEST(QuotedFields, OneRuleForScriptFieldsMenuItemsAndCommandWords) {
  struct Row {
    const char* name;
    std::string text;
    char separator;
    std::vector<std::string> fields;
  };
  const Row rows[] = {
      {"a menu item: name and command",
       R"(Almaquin,%24%\Progra~1\Almaquin\Almaquin.exe)",
       ',',
       {"Almaquin", R"(%24%\Progra~1\Almaquin\Almaquin.exe)"}},
      {"blanks around fields go, quoted blanks stay", R"(  a b ," c " ,)", ',', {"a b", " c ", ""}},
      {"a quoted separator is text", R"("a,b",c)", ',', {"a,b", "c"}},
      {"doubled quote inside quotes", R"("say ""hi""",x)", ',', {R"(say "hi")", "x"}},
      {"words: runs of blanks separate", "  prog \t a   \"b c\" ", ' ', {"prog", "a", "b c"}},
      {"words: an empty text has none", "   ", ' ', {}},
      {"fields: an empty text is one empty field", "", ',', {""}},
      {"an unclosed quote runs to the end", R"(a,"b,c)", ',', {"a", "b,c"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QuotedFields(row.text, row.separator), row.fields);
  }
  // The rest after a word, kept whole, as the rundll32 entry reads it.
  const std::string command = R"(rundll32.exe setupapi.dll,Entry  Default 132 C:\a b.inf)";
  // NextQuotedField returns the text of one field and the position just past it. Starting the
  // second call at first.End lets the caller stop after two words and keep the rest exactly as
  // written.
  const QuotedField first = NextQuotedField(command, 0, ' ');
  const QuotedField second = NextQuotedField(command, first.End, ' ');
  EXPECT_EQ(second.Text, "setupapi.dll,Entry");
  // The tail keeps both blanks before "Default" and the blank inside "a b.inf", because nothing
  // past the second word is split.
  EXPECT_EQ(command.substr(second.End), R"(  Default 132 C:\a b.inf)");
}

// ---------------------------------------------------------------- the drive's paths

TEST(WindowsDrive, PathNamesRefuseWhatCouldClimbOut) {
  // PathNames accepts both '\' and '/' and drops empty and "." names, so a leading, doubled or
  // trailing separator leaves just "a" and "b".
  EXPECT_EQ(PathNames(R"(progra~1\Almaquin)"), (std::vector<std::string>{"progra~1", "Almaquin"}));
  EXPECT_EQ(PathNames(R"(\a\\.\b/)"), (std::vector<std::string>{"a", "b"}));
  // An empty text is an empty list, which has a value; only text that breaks the rules gives no
  // value.
  EXPECT_EQ(PathNames(""), std::vector<std::string>{});
  // Refused: any ".." name, a colon anywhere (drive-relative names and stream names alike), a
  // wildcard, a control character, a quote and a pipe.
  for (const char* bad :
       {R"(..\x)", "a/../b", "..", "C:x", R"(a\b:stream)", "a*", "a\tb", R"(a"b)", "a|b"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(PathNames(bad).has_value());
  }
}

TEST(WindowsDrive, FolderNamesIgnoreLetterCaseAndKeepTheFirstWritten) {
  // The folder exists on disk as progra~1/Almaquin; the lookups below spell it in other cases.
  TempFolder drive;
  fs::create_directories(drive.File("progra~1/Almaquin"));
  // ResolveNoCase matches each name against what exists in any letter case and keeps the spelling
  // already on disk; the last name, which does not exist, is added as written.
  EXPECT_EQ(ResolveNoCase(drive.Dir(), {"Progra~1", "ALMAQUIN", "New.txt"}),
            fs::path(drive.Dir()) / "progra~1/Almaquin/New.txt");
  EXPECT_EQ(*DrivePathOf(R"(C:\PROGRA~1\almaquin\Almaquin.exe)", drive.Dir()),
            fs::path(drive.Dir()) / "progra~1/Almaquin/Almaquin.exe");
  EXPECT_EQ(*DrivePathOf(R"(c:\windows\inf\x.inf)", drive.Dir()),
            fs::path(drive.Dir()) / "windows/inf/x.inf");
  // "C:" alone maps to the drive root itself.
  EXPECT_EQ(*DrivePathOf("C:", drive.Dir()), fs::path(drive.Dir()));
  // DrivePathOf accepts only the C: drive in either case followed by a backslash: another drive, a
  // network path, a relative path, a climb above the root and a drive-relative "C:x.exe" all give
  // no value.
  for (const char* bad : {R"(D:\x.exe)", R"(\\server\share\x.exe)", "relative\\x.exe",
                          R"(C:\..\x.exe)", R"(C:x.exe)"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(DrivePathOf(bad, drive.Dir()).has_value());
  }
}

TEST(WindowsDrive, ALinkThatLeadsOutOfTheDriveIsOutside) {
  TempFolder root;
  fs::create_directories(root.File("drive_c/windows"));
  fs::create_directories(root.File("elsewhere"));
  // Two directory links inside the drive: "out" leads outside it, "win" leads back into it.
  fs::create_directory_symlink(root.File("elsewhere"), root.File("drive_c/out"));
  fs::create_directory_symlink(root.File("drive_c/windows"), root.File("drive_c/win"));
  const fs::path drive = root.File("drive_c");
  // The path need not exist: "inf/new" is missing below windows and the path still lies within.
  EXPECT_TRUE(LiesWithin(drive / "windows/inf/new", drive));
  EXPECT_TRUE(LiesWithin(drive / "win/inf", drive));
  // LiesWithin follows links, so "out/x" is outside although its text starts with the drive's
  // path.
  EXPECT_FALSE(LiesWithin(drive / "out/x", drive));
  // "drive_cc" starts with the text "drive_c" but is a different folder, so the check compares
  // whole path names and not text prefixes.
  EXPECT_FALSE(LiesWithin(root.File("drive_cc/x"), drive));
}

TEST(WindowsDrive, XdgFoldersFollowTheEnvironmentOnlyWhenAbsolute) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // The value is copied at once because the pointer from getenv may not stay valid after setenv
  // changes the variable.
  const std::string keep = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  // An absolute XDG_DATA_HOME is used as the base of the drive root.
  EXPECT_EQ(DriveRoot(), fs::path("/tmp/xdg-data/almaquin/drive_c"));
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  // A relative value is ignored and the fallback folder, whose last name is "share", is used
  // instead.
  EXPECT_EQ(XdgDataHome().filename(), "share");
  // The variable is put back as it was, or removed again, so that later tests see the same
  // environment.
  if (saved)
    ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

// ---------------------------------------------------------------- command lines

TEST(ProgramCallOf, TurnsWindowsCommandLinesIntoProgramsAndArguments) {
  TempFolder root;
  // The system folder stands for the place of setupapi.dll; ProgramCallOf maps every rundll32 line
  // to that file.
  const fs::path system = root.File("system"), drive = root.File("drive_c");
  fs::create_directories(system);
  fs::create_directories(drive / "windows");
  fs::create_directories(drive / "progra~1/Almaquin");
  // Both files must exist: the rundll32 rows need setupapi.dll in the system folder, and the
  // bare-name row finds notepad.exe only because it is present in windows.
  root.Write("system/setupapi.dll", "");
  root.Write("drive_c/windows/notepad.exe", "");
  const std::string setupapi = (system / "setupapi.dll").string();
  struct Row {
    const char* name;
    std::string command;
    std::string program;
    std::vector<std::string> arguments;
  };
  // For a rundll32 line the program becomes the system setupapi.dll, the first argument the entry
  // name after the comma, and the second argument the whole rest of the line, blanks included.
  const Row rows[] = {
      {"launch: the rest is one argument, blanks and all",
       "rundll32.exe setupapi.dll,InstallHinfSection DefaultInstall 132 /my dist/Almaquin.inf",
       setupapi,
       {"InstallHinfSection", "DefaultInstall 132 /my dist/Almaquin.inf"}},
      {"uninstall: rundll32 in a folder, names in any case",
       R"(C:\windows\RUNDLL32.EXE SetupAPI.dll,InstallHinfSection DefaultUninstall 132 C:\windows\inf\Almaquin.inf)",
       setupapi,
       {"InstallHinfSection", R"(DefaultUninstall 132 C:\windows\inf\Almaquin.inf)"}},
      {"a program on the drive",
       R"(C:\Progra~1\Almaquin\Almaquin.exe)",
       (drive / "progra~1/Almaquin/Almaquin.exe").string(),
       {}},
      {"quoted program and arguments",
       R"("C:\Progra~1\Almaquin\Almaquin.exe" "a b" c)",
       (drive / "progra~1/Almaquin/Almaquin.exe").string(),
       {"a b", "c"}},
      {"a bare name found in the Windows directory",
       "notepad.exe x.txt",
       (drive / "windows/notepad.exe").string(),
       {"x.txt"}},
      {"a bare name left to the search path", "xdg-open x", "xdg-open", {"x"}},
      {"a path of this system", "/usr/bin/true", "/usr/bin/true", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string error;
    const auto call = ProgramCallOf(row.command, system, drive, &error);
    ASSERT_TRUE(call.has_value()) << error;
    EXPECT_EQ(call->Program, row.program);
    EXPECT_EQ(call->Arguments, row.arguments);
  }
  // Refused: an empty line, rundll32 without an entry, another library, a library path that
  // climbs, another drive and a drive path that climbs above the root; each must also set the
  // error text.
  for (const char* bad :
       {"", "rundll32.exe setupapi.dll", "rundll32.exe setupx.dll,Entry x",
        R"(rundll32.exe ..\setupapi.dll,Entry x)", R"(D:\x.exe)", R"(C:\..\..\bin\sh)"}) {
    SCOPED_TRACE(bad);
    std::string error;
    EXPECT_FALSE(ProgramCallOf(bad, system, drive, &error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

// ---------------------------------------------------------------- registry file

TEST(RegistryFile, WritesTheRegistryEditorsFormatAndKeepsWhatItDoesNotKnow) {
  // Hand-written text with a comment, a dword and a hex value continued by a trailing backslash;
  // FromText followed by Text must give it back byte for byte.
  const std::string text =
      "REGEDIT4\r\n\r\n; written by hand\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"Count\"=dword:0000002a\r\n"
      "\"Blob\"=hex:01,02,\\\r\n  03\r\n\r\n";
  RegistryFile registry = RegistryFile::FromText(text, "registry.reg");
  EXPECT_EQ(registry.Text(), text);

  const std::string uninstall =
      R"(HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Almaquin)";
  // Setting values of a new key appends that key at the end, with CRLF line ends and one blank
  // line after it.
  registry.SetString(uninstall, "DisplayName", "Almaquin");
  registry.SetString(uninstall, "UninstallString", R"(C:\windows\rundll32.exe "x")");
  // Value names match whatever their letter case: the value keeps the first spelling,
  // "DisplayName", and takes the new text.
  registry.SetString(uninstall, "displayname", "Almaquin 2");  // one value, whatever the case
  // An empty value name is the default value, written as @.
  registry.SetString(uninstall, "", "default");
  EXPECT_EQ(registry.Text(),
            text +
                "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                "Almaquin]\r\n"
                "\"DisplayName\"=\"Almaquin 2\"\r\n"
                "\"UninstallString\"=\"C:\\\\windows\\\\rundll32.exe \\\"x\\\"\"\r\n"
                "@=\"default\"\r\n\r\n");
  const RegistryFile again = RegistryFile::FromText(registry.Text(), "registry.reg");
  // Reading the written text back gives the string unescaped, and value names are looked up
  // without regard to case.
  EXPECT_EQ(again.StringValue(uninstall, "UNINSTALLSTRING"), R"(C:\windows\rundll32.exe "x")");
  EXPECT_EQ(again.StringValue(uninstall, ""), "default");
  // StringValue gives no value for a value that is not a string, such as the dword.
  EXPECT_FALSE(again.StringValue(R"(HKEY_CURRENT_USER\Software\Other)", "Count").has_value());
}

TEST(RegistryFile, DeletingTheLastValueDropsTheKeyAndKeysGoWithTheirSubkeys) {
  RegistryFile registry;
  registry.SetString(R"(HKEY_LOCAL_MACHINE\A)", "x", "1");
  registry.SetString(R"(HKEY_LOCAL_MACHINE\A)", "y", "2");
  registry.SetString(R"(HKEY_LOCAL_MACHINE\A\B)", "z", "3");
  registry.SetString(R"(HKEY_LOCAL_MACHINE\AB)", "z", "4");
  // Keys and value names both match without regard to case; a second delete of the same value
  // finds nothing and returns false.
  EXPECT_TRUE(registry.DeleteValue(R"(hkey_local_machine\a)", "X"));
  EXPECT_FALSE(registry.DeleteValue(R"(HKEY_LOCAL_MACHINE\A)", "x"));
  EXPECT_TRUE(registry.HasKey(R"(HKEY_LOCAL_MACHINE\A)"));
  // Deleting the last value of a key removes the key as well.
  EXPECT_TRUE(registry.DeleteValue(R"(HKEY_LOCAL_MACHINE\A)", "y"));
  EXPECT_FALSE(registry.HasKey(R"(HKEY_LOCAL_MACHINE\A)"));
  registry.SetString(R"(HKEY_LOCAL_MACHINE\A)", "x", "1");
  // DeleteKey also removes subkeys such as A\B, but not the sibling AB, whose name only shares a
  // prefix.
  EXPECT_TRUE(registry.DeleteKey(R"(HKEY_LOCAL_MACHINE\A)"));
  EXPECT_FALSE(registry.HasKey(R"(HKEY_LOCAL_MACHINE\A\B)"));
  EXPECT_TRUE(registry.HasKey(R"(HKEY_LOCAL_MACHINE\AB)"));
}

TEST(RegistryFile, AFileThatIsNoRegistryIsRefusedAndLeftAlone) {
  TempFolder folder;
  folder.Write("registry.reg", "[not a registry]\r\n");
  // A file without the registry header is refused with FileError, and Load leaves it unchanged.
  EXPECT_THROW(RegistryFile::Load(folder.File("registry.reg")), FileError);
  EXPECT_EQ(folder.Read("registry.reg"), "[not a registry]\r\n");
  // A missing file loads as an empty registry rather than failing.
  EXPECT_FALSE(RegistryFile::Load(folder.File("missing.reg")).HasKey("HKEY_LOCAL_MACHINE"));
}

// ---------------------------------------------------------------- desktop entries

TEST(DesktopEntry, ExecQuotesEveryWordSoNothingReachesAShell) {
  // Each row gives a program call and the Exec value it must become; the same value is then read
  // back by ArgumentsOfExec, which follows the desktop entry rules independently of
  // DesktopExecValue.
  struct Row {
    const char* name;
    ProgramCall call;
    const char* exec;
  };
  const Row rows[] = {
      {"plain", {"/bin/prog", {"a"}}, R"("/bin/prog" "a")"},
      {"blank and tilde", {"/d/progra~1/A b/x.exe", {}}, R"("/d/progra~1/A b/x.exe")"},
      {"backslashes are escaped twice",
       {"/s/setupapi.dll", {R"(C:\inf)"}},
       R"("/s/setupapi.dll" "C:\\\\inf")"},
      {"quote, dollar, backquote",
       {"/p", {R"x(say "$(rm -rf ~)" `x`)x"}},
       R"x("/p" "say \\"\\$(rm -rf ~)\\" \\`x\\`")x"},
      {"percent is doubled", {"/p", {"100%"}}, R"("/p" "100%%")"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DesktopExecValue(row.call), row.exec);
    // The expected words are the program followed by its arguments, as the Exec value lists them.
    std::vector<std::string> words{row.call.Program};
    words.insert(words.end(), row.call.Arguments.begin(), row.call.Arguments.end());
    EXPECT_EQ(ArgumentsOfExec(row.exec), words);
  }
  // In a string value a space becomes \s, a newline \n and a backslash \\.
  EXPECT_EQ(DesktopStringValue(" a\nb\\"), "\\sa\\nb\\\\");
  // The file name is lowercased, blanks become hyphens and the '!' is dropped.
  EXPECT_EQ(DesktopFileName("run", {"My App!"}), "almaquin-run-my-app.desktop");
  // The calendar's entry carries the id of its window and of its system-wide entry.
  EXPECT_EQ(MenuEntryFileName("Almaquin", "Almaquin"), "org.almaquin.Almaquin.desktop");
  EXPECT_EQ(MenuEntryFileName("ALMAQUIN", "Almaquin"), "org.almaquin.Almaquin.desktop");
  // Each character that is no letter, digit or underscore becomes '_', and a name that begins with
  // a digit gets a leading '_': "My App!" gives My_App_, "7zip" gives _7zip and "../x" gives ___x.
  EXPECT_EQ(MenuEntryFileName("Almaquin", "My App!"), "org.almaquin.Almaquin.My_App_.desktop");
  EXPECT_EQ(MenuEntryFileName("Tools", "7zip"), "org.almaquin.Tools._7zip.desktop");
  EXPECT_EQ(MenuEntryFileName("Tools", "../x"), "org.almaquin.Tools.___x.desktop");
}

// ---------------------------------------------------------------- sections on a drive

// A temporary user: a source folder with a script, a drive, a system directory that holds
// setupapi.dll, and the two desktop folders.
class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every place the installer writes lies below the temporary root, so Tree sees all of it.
    places.DriveRoot = root.File("drive_c");
    places.Program = root.File("system/setupapi.dll");
    places.ApplicationsDir = root.File("applications");
    places.AutostartDir = root.File("autostart");
    places.IconsDir = root.File("icons/hicolor");
    fs::create_directories(root.File("system"));
    fs::create_directories(root.File("source"));
    root.Write("system/setupapi.dll", "the installer");
  }
  void Script(const std::string& text) { root.Write("source/app.inf", text); }
  // The tail has the same form that rundll32 passes on: section, the number 132, then the script's
  // path.
  InstallReport Run(const std::string& section) {
    return InstallHinfSection(section + " 132 " + root.File("source/app.inf"), places);
  }
  bool OnDrive(const std::string& path) const { return fs::exists(places.DriveRoot / path); }
  std::string Registry() const {
    // Reads at most 1 << 20, that is 1048576, bytes, and gives an empty string when there is no
    // registry file yet.
    return ReadFileIfExists(RegistryFileOf(places.DriveRoot).string(), 1 << 20).value_or("");
  }
  // Everything below the temporary root, with what its files hold, but the drive's log
  // and its folders, for "nothing changed".
  std::vector<std::string> Tree() const {
    const std::string log = InstallerLogOf(places.DriveRoot).string();
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root.Dir()))
      if (log.rfind(entry.path().string(), 0) != 0) {
        std::string line = entry.path().lexically_relative(root.Dir()).string();
        // symlink_status looks at the link itself, so a link is listed with its target and is
        // never followed, and a planted or removed link shows as a change.
        if (fs::is_symlink(entry.symlink_status()))
          line += " -> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
          line += ": " + ReadFileBytes(entry.path().string(), 1 << 20);
        paths.push_back(line);
      }
    // Sorted, so that two listings compare equal whatever order the iterator walked in.
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  TempFolder root;
  InstallerPlaces places;
};

// The Version section with the signature the installer accepts; the script with another signature
// near the end is refused.
const char* const Header = "[Version]\nSignature=\"$Chicago$\"\n";

TEST_F(Installer, AMissingFileLeavesTheDriveAsItWas) {
  // One of the two listed files does not exist in the source, and the AddReg after the copy must
  // not be written either.
  Script(std::string(Header) +
         "[Install]\nCopyFiles=Files\nAddReg=Reg\n"
         "[DestinationDirs]\nFiles=24,App\n"
         "[Files]\nthere.txt\nmissing.txt\n"
         "[Reg]\nHKLM,Software\\App,Name,,x\n");
  root.Write("source/there.txt", "x");
  const auto before = Tree();
  const InstallReport report = Run("Install");
  ASSERT_EQ(report.Errors.size(), 1u);
  EXPECT_NE(report.Errors[0].find("missing.txt"), std::string::npos) << report.Errors[0];
  // Equal trees mean nothing was copied and no registry file was made; the log is the one thing
  // the run may change.
  EXPECT_EQ(Tree(), before);
  // ...and the run is in the drive's log.
  const std::string log = ReadFileBytes(InstallerLogOf(places.DriveRoot).string(), 1 << 20);
  EXPECT_NE(log.find("missing.txt"), std::string::npos);
}

TEST_F(Installer, NothingIsWrittenOrDeletedOutsideTheDrive) {
  fs::create_directories(places.DriveRoot);
  fs::create_directories(root.File("outside"));
  root.Write("outside/keep.txt", "mine");
  // The link sits inside the drive and leads to the folder that must stay untouched.
  fs::create_directory_symlink(root.File("outside"), places.DriveRoot / "link");
  root.Write("source/keep.txt", "theirs");
  struct Row {
    const char* name;
    const char* destination;
    const char* files;
  };
  const Row rows[] = {
      {"a folder that climbs", R"(24,..\outside)", "keep.txt"},
      {"a folder on another drive", R"(24,D:\outside)", "keep.txt"},
      {"a folder through a link out of the drive", "24,link", "keep.txt"},
      {"a file name that climbs", "24", R"(..\outside\keep.txt)"},
      {"a directory number outside the drive", "11", "keep.txt"},
      {"an absolute folder", R"(24,\outside)", "keep.txt"},
      {"a network folder", R"(24,\\server\outside)", "keep.txt"},
  };
  for (const auto& row : rows)
    for (const char* directive : {"CopyFiles", "DelFiles"}) {
      SCOPED_TRACE(std::string(row.name) + ", " + directive);
      // The script is rewritten for each combination, so every run sees only one way out of the
      // drive.
      Script(std::string(Header) + "[Go]\n" + directive + "=Files\n[DestinationDirs]\nFiles=" +
             row.destination + "\n[Files]\n" + row.files + "\n");
      EXPECT_FALSE(Run("Go").Succeeded());
      // The run must fail and the file outside must keep its content, whichever way the path tried
      // to leave the drive.
      EXPECT_EQ(root.Read("outside/keep.txt"), "mine");
    }
}

// A script that installs a program with its icon, a registry value and a menu item: every
// kind of file the installer writes.
const char* const FullScript =
    "[Version]\nSignature=\"$Chicago$\"\n"
    "[Install]\nCopyFiles=Files\nAddReg=Reg\nUpdateInis=Menu\n"
    "[DestinationDirs]\nFiles=24,App\n[Files]\nprog.exe\n"
    "[Reg]\nHKLM,Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Prog,UninstallString,,"
    "\"rundll32.exe setupapi.dll,InstallHinfSection Remove 132 C:\\app.inf\"\n"
    "[Menu]\nsetup.ini, progman.groups,,\"group1=Prog\"\n"
    "setup.ini, group1,, \"\"Prog\",\"C:\\App\\prog.exe\"\"\n";

TEST_F(Installer, ALinkPlantedAtATargetThatLeadsOutIsRefused) {
  root.Write("source/prog.exe", "program");
  fs::create_directories(root.File("source/icons/48x48"));
  root.Write("source/icons/48x48/prog.png", "icon");
  fs::create_directories(root.File("outside"));
  root.Write("outside/victim", "mine");
  // The menu entry's name is built the same way the installer builds it, so the planted link sits
  // exactly where the installer will write.
  const std::string menu = "applications/" + MenuEntryFileName("Prog", "Prog");
  struct Row {
    const char* name;
    std::string link;    // below the temporary root
    std::string target;  // below outside/
  };
  // Each row plants a link at a file the installer writes: to an existing file, which must not be
  // overwritten, or to a missing "new" file, which must not be created.
  const Row rows[] = {
      {"the program, to a file", "drive_c/App/prog.exe", "victim"},
      {"the program, dangling", "drive_c/App/prog.exe", "new"},
      {"the installer's own copy", "drive_c/windows/system/setupapi.dll", "new"},
      {"the registry file", "drive_c/windows/registry.reg", "new"},
      {"the menu entry", menu, "new"},
      {"the icon", "icons/hicolor/48x48/apps/almaquin-prog.png", "victim"},
  };
  Script(FullScript);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The parent folders made here stay for later rows and are part of each row's "before"
    // listing.
    fs::create_directories(fs::path(root.File(row.link)).parent_path());
    fs::create_symlink(root.File("outside/" + row.target), root.File(row.link));
    const auto before = Tree();
    const InstallReport report = Run("Install");
    EXPECT_FALSE(report.Succeeded());
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(root.Read("outside/victim"), "mine");
    EXPECT_FALSE(fs::exists(root.File("outside/new")));
    // The link is removed so that the next row starts with only its own link.
    fs::remove(root.File(row.link));
  }
  // Without the links the same script installs.
  ASSERT_TRUE(Run("Install").Succeeded());
  EXPECT_EQ(root.Read("drive_c/App/prog.exe"), "program");
  EXPECT_EQ(root.Read("icons/hicolor/48x48/apps/almaquin-prog.png"), "icon");
  EXPECT_EQ(root.Read("drive_c/windows/system/setupapi.dll"), "the installer");
}

TEST_F(Installer, TheLogIsNeverFollowedThroughALink) {
  fs::create_directories(places.DriveRoot / "windows");
  fs::create_directories(root.File("outside"));
  // The log's place is a dangling link to a file outside the drive.
  fs::create_symlink(root.File("outside/log"), InstallerLogOf(places.DriveRoot));
  Script(std::string(Header) + "[Nothing]\n");
  // An empty section: the run has nothing to do except write its log.
  const InstallReport report = Run("Nothing");
  EXPECT_TRUE(report.Succeeded());
  EXPECT_FALSE(fs::exists(root.File("outside/log")));
  // The run still succeeds; the last note names setupapi.log, so a log that cannot be written is
  // reported as a note and not as an error.
  ASSERT_FALSE(report.Notes.empty());
  EXPECT_NE(report.Notes.back().find("setupapi.log"), std::string::npos);
}

TEST_F(Installer, AStepThatFailsUndoesEveryChangeBeforeIt) {
  // An earlier installation: its files and registry must come back as they were.
  root.Write("source/prog.exe", "new program");
  Script(FullScript);
  fs::create_directories(places.DriveRoot / "App");
  root.Write("drive_c/App/prog.exe", "old program");
  RegistryFile earlier;
  earlier.SetString(R"(HKEY_LOCAL_MACHINE\Software\Other)", "Kept", "yes");
  fs::create_directories(places.DriveRoot / "windows");
  // A registry value from before the run, which the undo must leave as it was.
  earlier.Save(RegistryFileOf(places.DriveRoot));
  // The menu entry, the last file written, cannot be: a folder stands at its name.
  fs::create_directories(root.File("applications/" + MenuEntryFileName("Prog", "Prog")));
  const auto before = Tree();
  const InstallReport report = Run("Install");
  ASSERT_FALSE(report.Succeeded());
  // Equal trees mean the old program is back, the registry is as saved and every new file and
  // folder is gone.
  EXPECT_EQ(Tree(), before);
  // The failure message names the entry that could not be written.
  EXPECT_NE(FailureMessage("Install", report).find(MenuEntryFileName("Prog", "Prog")),
            std::string::npos);
}

// An entry that an earlier version of the installer made under its old name goes when the
// item is made again, so that the menu shows the item once; the run says what it added.
TEST_F(Installer, TheMenuEntryOfAnEarlierVersionIsReplaced) {
  root.Write("source/prog.exe", "program");
  Script(FullScript);
  fs::create_directories(places.ApplicationsDir);
  const std::string earlier = "applications/almaquin-menu-prog-prog.desktop";
  // An entry in the older naming form, as if left by an earlier run.
  root.Write(earlier, "[Desktop Entry]\nName=Prog\n");
  const InstallReport report = Run("Install");
  ASSERT_TRUE(report.Succeeded()) << report.Errors.front();
  EXPECT_FALSE(fs::exists(root.File(earlier)));
  // The new entry uses the name form of MenuEntryFileName.
  EXPECT_TRUE(fs::exists(places.ApplicationsDir / "org.almaquin.Prog.desktop"));
  ASSERT_EQ(report.MenuItems.size(), 1u);
  std::string said = "Prog is installed in ";
  // The success message names the folder the program went to and the menu entry.
  said.append((places.DriveRoot / "App").string())
      .append(". Start it from the menu entry \"Prog\" (Office, Calendar).");
  EXPECT_EQ(SuccessMessage(report, ""), said);
}

// Installed by the launcher of a system-wide installation, the menu entry starts that
// launcher (which renews the user's copy after an upgrade) and names it in TryExec, so that
// desktops hide the entry once the launcher is removed; installed otherwise, it starts the
// program on the drive.
TEST_F(Installer, TheLauncherOfASystemWideInstallationStartsTheMenuEntry) {
  root.Write("source/prog.exe", "program");
  Script(FullScript);
  const std::string entry = "applications/" + MenuEntryFileName("Prog", "Prog");
  // Without a launcher the entry starts the program on the drive and has no TryExec line.
  ASSERT_TRUE(Run("Install").Succeeded());
  EXPECT_NE(
      root.Read(entry).find("Exec=\"" + (places.DriveRoot / "App" / "prog.exe").string() + "\"\n"),
      std::string::npos);
  EXPECT_EQ(root.Read(entry).find("TryExec="), std::string::npos);

  // A launcher path with a blank checks that Exec quotes it while TryExec holds the path unquoted.
  places.Launcher = "/opt/some prefix/bin/almaquin";
  ASSERT_TRUE(Run("Install").Succeeded());
  const std::string text = root.Read(entry);
  EXPECT_NE(
      text.find(
          "\nExec=\"/opt/some prefix/bin/almaquin\"\nTryExec=/opt/some prefix/bin/almaquin\n"),
      std::string::npos)
      << text;
  // The Uninstall action still runs the drive's own copy of the installer.
  EXPECT_NE(text.find("[Desktop Action Uninstall]\nName=Uninstall\nExec=\"" +
                      (places.DriveRoot / "windows" / "system" / "setupapi.dll").string()),
            std::string::npos)
      << text;
}

// Files copied from a read-only installation carry no write bits there; the installed
// copies may be written by their owner, and copies without write bits that earlier
// versions left are replaced all the same (also for root, whom the bits stop here).
TEST_F(Installer, InstalledFilesWithoutWriteBitsAreReplaced) {
  root.Write("source/prog.exe", "program 1");
  // The source copy can only be read, like a file of a read-only installation.
  fs::permissions(root.File("source/prog.exe"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Script(FullScript);
  ASSERT_TRUE(Run("Install").Succeeded());
  const fs::path installed = places.DriveRoot / "App" / "prog.exe";
  // The installed copy must be writable by its owner even though the source was not.
  EXPECT_NE(fs::status(installed).permissions() & fs::perms::owner_write, fs::perms::none);

  // The write bits are removed from the installed copy, as earlier versions left it, and the
  // source is made writable again only so the test can rewrite it.
  fs::permissions(installed,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  fs::permissions(root.File("source/prog.exe"), fs::perms::owner_write, fs::perm_options::add);
  root.Write("source/prog.exe", "program 2");
  const InstallReport report = Run("Install");
  ASSERT_TRUE(report.Succeeded()) << report.Errors.front();
  // The second run must still replace the copy without write bits.
  EXPECT_EQ(ReadFileBytes(installed.string(), 1 << 20), "program 2");
}

// The issue of a root-owned menu folder: the install writes the drive, then finds that it
// may not replace the menu entry. The undo puts back only what it changed, so the window
// and the log both say that nothing was changed, and name the entry and the reason.
TEST_F(Installer, AFolderThatMayNotBeWrittenLeavesNothingChangedAndSaysSo) {
  root.Write("source/prog.exe", "program");
  Script(FullScript);
  // A first run installs, so the second run has a menu entry to replace.
  ASSERT_TRUE(Run("Install").Succeeded());
  root.Write("source/prog.exe", "new program");
  // Everything is opened to anyone so that the unprivileged user is stopped only by the
  // applications folder.
  for (const auto& entry : fs::recursive_directory_iterator(root.Dir()))
    fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  fs::permissions(root.Dir(), fs::perms::all, fs::perm_options::add);
  // Owner and others may read and enter the applications folder but not write it.
  fs::permissions(places.ApplicationsDir,
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                      fs::perms::others_exec);
  const auto before = Tree();
  // The log as it was before, so that only the part this run adds is checked.
  const std::string logBefore = root.Read("drive_c/windows/setupapi.log");
  InstallReport report;
  {
    // The run acts as the unprivileged user while this object lives; as root without the means to
    // switch, the test is skipped, since root is not stopped by the bits.
    const UnprivilegedUser user;
    if (::geteuid() == 0 && !user.Active()) GTEST_SKIP() << "cannot act as an unprivileged user";
    report = Run("Install");
  }
  // Write access is given back before the checks.
  fs::permissions(places.ApplicationsDir, fs::perms::all, fs::perm_options::add);
  ASSERT_EQ(report.Errors.size(), 1u) << report.Errors.back();
  const std::string entry = MenuEntryFileName("Prog", "Prog");
  EXPECT_NE(report.Errors[0].find(entry), std::string::npos) << report.Errors[0];
  EXPECT_NE(report.Errors[0].find("Permission denied"), std::string::npos) << report.Errors[0];
  EXPECT_EQ(Tree(), before);
  const std::string message = FailureMessage("Install", report);
  EXPECT_NE(message.find("Nothing was changed."), std::string::npos) << message;
  // substr drops the old length, leaving only the lines this run wrote.
  const std::string log = root.Read("drive_c/windows/setupapi.log").substr(logBefore.size());
  EXPECT_NE(log.find("every change of this run was undone"), std::string::npos) << log;
  // The undo must report every change as undone, with no "not undone" line.
  EXPECT_EQ(log.find("not undone"), std::string::npos) << log;
}

TEST_F(Installer, AnUnreadableRegistryFileStopsTheRunBeforeAnyChange) {
  root.Write("source/prog.exe", "program");
  Script(FullScript);
  fs::create_directories(places.DriveRoot / "windows");
  // A registry file with only the header, made unreadable below.
  root.Write("drive_c/windows/registry.reg", "REGEDIT4\r\n");
  // Everything else open to anyone, so that only the registry file stops an unprivileged
  // user (root reads anything).
  for (const auto& entry : fs::recursive_directory_iterator(root.Dir()))
    fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  fs::permissions(root.Dir(), fs::perms::all, fs::perm_options::add);
  // No permission bits at all, so only root could read it.
  fs::permissions(RegistryFileOf(places.DriveRoot), fs::perms::none);
  const auto before = Tree();
  InstallReport report;
  {
    const UnprivilegedUser user;
    if (::geteuid() == 0 && !user.Active()) GTEST_SKIP() << "cannot act as an unprivileged user";
    report = Run("Install");
  }
  ASSERT_EQ(report.Errors.size(), 1u);
  EXPECT_NE(report.Errors[0].find("registry.reg"), std::string::npos) << report.Errors[0];
  // The program would be copied first if the run went ahead, so equal trees show the registry is
  // read before any change.
  EXPECT_EQ(Tree(), before);
}

TEST(InstallerMessages, NameTheFaultAndShowControlCharactersEscaped) {
  TempFolder root;
  // Places in order: drive root, installer program, applications, autostart, icons, and an empty
  // launcher.
  InstallerPlaces places{root.File("drive_c"), root.File("setupapi.dll"), root.File("apps"),
                         root.File("autostart"), root.File("icons"), {}};
  root.Write("x.inf",
             "[Version]\nSignature=\"$Chicago$\"\n[Go]\nCopyFiles=F\n"
             "[DestinationDirs]\nF=24\n[F]\n\"a\x1b[2Jb\x07.txt\"\n");
  const InstallReport report = InstallHinfSection("Go 132 " + root.File("x.inf"), places);
  ASSERT_EQ(report.Errors.size(), 1u);
  // The error shows each control byte as a \x escape with two hex digits.
  EXPECT_NE(report.Errors[0].find(R"(a\x1b[2Jb\x07.txt)"), std::string::npos) << report.Errors[0];
  const std::string message = FailureMessage("Go 132 x.inf", report);
  EXPECT_NE(message.find(report.Errors[0]), std::string::npos);
  EXPECT_NE(message.find("Nothing was changed"), std::string::npos);
  const std::string log = root.Read("drive_c/windows/setupapi.log");
  // The raw 0x1b byte must not reach the log either.
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
}

TEST_F(Installer, CopiesIntoFoldersOfAnyCaseAndUninstallKeepsOtherFiles) {
  // "@Extra.txt" copies that single file to DefaultDestDir, and "copy.txt,Readme.txt" gives the
  // destination name first and the source name second.
  Script(std::string(Header) +
         "[Install]\nCopyFiles=Files,@Extra.txt\n"
         "[Remove]\nDelFiles=Files\n"
         "[DestinationDirs]\nDefaultDestDir=10\nFiles=24,%dir%\\App\n"
         "[Files]\nprog.exe\ncopy.txt,Readme.txt\n"
         "[Strings]\ndir=\"Progra~1\"\n");
  root.Write("source/prog.exe", "program");
  // The execute bit on the source must survive the copy.
  fs::permissions(root.File("source/prog.exe"), fs::perms::owner_exec, fs::perm_options::add);
  root.Write("source/README.TXT", "read me");  // the source folder ignores case too
  root.Write("source/Extra.txt", "extra");
  // The existing folder is spelled in capitals, while the script's %dir% gives Progra~1.
  fs::create_directories(places.DriveRoot / "PROGRA~1");

  InstallReport report = Run("Install");
  ASSERT_TRUE(report.Succeeded()) << report.Errors.front();
  EXPECT_TRUE(OnDrive("PROGRA~1/App/prog.exe"));
  // The copy goes into the existing PROGRA~1 and no second folder in other letter case is made.
  EXPECT_FALSE(OnDrive("Progra~1"));
  EXPECT_TRUE((fs::status(places.DriveRoot / "PROGRA~1/App/prog.exe").permissions() &
               fs::perms::owner_exec) != fs::perms::none);
  EXPECT_EQ(root.Read("drive_c/PROGRA~1/App/copy.txt"), "read me");
  // Directory number 10, the default destination here, puts the single file in windows.
  EXPECT_EQ(root.Read("drive_c/windows/Extra.txt"), "extra");

  // The user's own file in the folder survives the removal, and so does the folder.
  root.Write("drive_c/PROGRA~1/App/Aq2024.dat", "my notes");
  report = Run("Remove");
  ASSERT_TRUE(report.Succeeded()) << report.Errors.front();
  EXPECT_FALSE(OnDrive("PROGRA~1/App/prog.exe"));
  EXPECT_EQ(root.Read("drive_c/PROGRA~1/App/Aq2024.dat"), "my notes");
  // Without it the emptied folders go; removing again finds nothing to do.
  fs::remove(places.DriveRoot / "PROGRA~1/App/Aq2024.dat");
  Run("Install");
  ASSERT_TRUE(Run("Remove").Succeeded());
  // Even PROGRA~1, which existed before the first install, goes once it is empty.
  EXPECT_FALSE(OnDrive("PROGRA~1"));
  // A removal with nothing left to delete still succeeds.
  EXPECT_TRUE(Run("Remove").Succeeded());
}

TEST_F(Installer, RegistryLinesAndTheirDesktopEntries) {
  Script(std::string(Header) +
         "[Install]\nAddReg=Reg\n"
         "[RemoveRun]\nDelReg=Run\n"
         "[DestinationDirs]\nDefaultDestDir=24\n"
         "[Reg]\n"
         "HKCU,\"Software\\Microsoft\\Windows\\CurrentVersion\\Run\",Tool,,\"%24%\\Tools\\t.exe\"\n"
         "HKLM,Software\\App,Kept,2,\"new\"\n"
         "HKLM,Software\\App,Count,0x00010001,42\n"
         "[Run]\nHKCU,\"Software\\Microsoft\\Windows\\CurrentVersion\\Run\"\n");
  fs::create_directories(places.DriveRoot / "windows");
  RegistryFile existing;
  existing.SetString(R"(HKEY_LOCAL_MACHINE\Software\App)", "Kept", "old");
  existing.Save(RegistryFileOf(places.DriveRoot));

  const InstallReport report = Run("Install");
  ASSERT_TRUE(report.Succeeded()) << report.Errors.front();
  const std::string registry = Registry();
  EXPECT_NE(registry.find("\"Kept\"=\"old\""), std::string::npos);  // no-clobber
  EXPECT_NE(registry.find("\"Count\"=dword:0000002a"), std::string::npos);
  // %24% in the value becomes C:, so the value reads C:\Tools\t.exe.
  EXPECT_NE(registry.find("\"Tool\"=\"C:\\\\Tools\\\\t.exe\""), std::string::npos);
  // A value under the Run key gets an autostart entry named after the value.
  const auto autostart = places.AutostartDir / DesktopFileName("run", {"Tool"});
  const auto entry = ReadDesktopFile(autostart.string());
  ASSERT_EQ(entry.count("Desktop Entry"), 1u);
  // The entry's Exec, read back by the desktop entry rules, is the drive path of the value's
  // program.
  EXPECT_EQ(ArgumentsOfExec(entry.at("Desktop Entry").at("Exec")),
            std::vector<std::string>{(places.DriveRoot / "Tools/t.exe").string()});

  // Deleting the whole Run key removes its autostart entries too.
  ASSERT_TRUE(Run("RemoveRun").Succeeded());
  EXPECT_FALSE(fs::exists(autostart));
  EXPECT_EQ(Registry().find("Tool"), std::string::npos);
}

TEST_F(Installer, ARegistryLineThatCannotBeDoneChangesNothing) {
  struct Row {
    const char* name;
    const char* line;
  };
  // Each row is a registry line the installer cannot do; it follows a good line and a file copy in
  // the same run.
  const Row rows[] = {
      {"a binary value", "HKLM,Software\\App,Odd,0x00000001,01"},
      {"a root relative to a key", "HKR,Software\\App,Relative,,x"},
      {"a number that is none", "HKLM,Software\\App,Count,0x00010001,many"},
  };
  root.Write("source/prog.exe", "program");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Script(std::string(Header) +
           "[Install]\nCopyFiles=Files\nAddReg=Reg\n"
           "[DestinationDirs]\nFiles=24,App\n[Files]\nprog.exe\n"
           "[Reg]\nHKLM,Software\\App,Good,,\"fine\"\n" +
           row.line + "\n");
    const auto before = Tree();
    const InstallReport report = Run("Install");
    EXPECT_EQ(report.Errors.size(), 1u);
    // One error, and neither the copy nor the good value may remain.
    EXPECT_EQ(Tree(), before);
  }
}

TEST_F(Installer, ScriptsAndCommandTailsThatCannotRunAreReported) {
  // A script with another signature is refused.
  Script("[Version]\nSignature=\"$Other$\"\n[Install]\n");
  EXPECT_FALSE(Run("Install").Succeeded());
  Script(std::string(Header) + "[Install]\nCopyFiles=NoSuchList\n");
  // A section the script lacks is refused, as is CopyFiles naming a list that is missing.
  EXPECT_FALSE(Run("Missing").Succeeded());
  EXPECT_FALSE(Run("Install").Succeeded());
  Script(std::string(Header) +
         "[Install]\nAddReg=Reg\nRenFiles=Old\n[Reg]\nHKLM,Software\\App,Dir,,%11%\n");
  const InstallReport report = Run("Install");
  ASSERT_EQ(report.Errors.size(), 1u);
  EXPECT_NE(report.Errors[0].find("11"), std::string::npos);
  EXPECT_NE(report.Notes.front().find("RenFiles"), std::string::npos);  // skipped with a note
  // Tails refused: empty, a section alone, a number that is none, no script path, and a script
  // that does not exist.
  for (const char* tail :
       {"", "Install", "Install x /tmp/a.inf", "Install 132", "Install 132 /no/such/script.inf"}) {
    SCOPED_TRACE(tail);
    EXPECT_FALSE(InstallHinfSection(tail, places).Succeeded());
  }
}

}  // namespace
