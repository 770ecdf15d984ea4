// This platform's INF installer: runs one section of a Windows 95 INF script, as the
// InstallHinfSection entry of setupapi.dll does, on the Windows drive of the user.
//
// What it understands: the directives CopyFiles, DelFiles, AddReg, DelReg and UpdateInis;
// [DestinationDirs] and DefaultDestDir with the directory numbers 10 (the Windows
// directory), 17 (the INF directory) and 24 (the root of the drive) and a folder below
// them; %10%, %17%, %24%, %% and the texts of [Strings] in fields. Other directives are
// noted and skipped.
//
// All or nothing: every file to copy, the registry file, every registry line and every
// menu item are checked before anything changes; a run that finds a fault changes
// nothing, and a step that fails later undoes every change made before it. Nothing is
// ever written or deleted outside the drive, the user's menu and autostart folders and
// the icon theme, nothing is started and no shell is used.
//
// Where things go:
// - Files are copied from the script's own folder into folders of the drive and deleted
//   from there. A name that would climb out of its folder ("..", a drive letter), a
//   folder given as an absolute or network path, a folder whose links lead out of the
//   drive and a target that is a link out of the drive are refused. Folders are matched
//   without regard to letter case. Deleting removes only the files listed and then the
//   folders that became empty, never other files (a user's notes stay).
// - A program copied from a folder that holds its icons (icons/<size>/<name>.png beside
//   the script, <name> the program's name without extension) gets them in the icon theme
//   as DesktopIconName(program); deleting the program removes them.
// - Registry values go into the registry file of the drive (windows/registry.reg).
//   A text value under ...\CurrentVersion\Run (of HKLM or HKCU) also becomes an autostart
//   entry, and its deletion removes that entry.
// - In setup.ini, [progman.groups] names the Start-menu groups, and an item of a group
//   with a command ("Name","command") becomes a menu entry; when the registry holds an
//   uninstall command for the group or the item, the entry offers it as the action
//   "Uninstall". An item named without a command removes its menu entry.
// - A run that copies files or adds registry values first puts a copy of the installer
//   program into the drive's system folder (windows/system); the libraries that
//   registered commands name ("rundll32.exe setupapi.dll,...") are that copy, so the
//   installed program and its uninstall need nothing outside the drive.
// - Every run is recorded in windows/setupapi.log of the drive.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct InstallerPlaces {
  std::filesystem::path DriveRoot;        // the Windows drive
  std::filesystem::path Program;          // the installer program itself
  std::filesystem::path ApplicationsDir;  // where menu entries go
  std::filesystem::path AutostartDir;     // where autostart entries go
  std::filesystem::path IconsDir;         // the icon theme folder (.../icons/hicolor)
  // The launcher of a system-wide installation that runs this install, when one does: the
  // menu entries start it instead of the installed program (it renews the user's copy
  // from the installed version first), and the desktop hides them once it is removed.
  std::filesystem::path Launcher;
};

// The places of the running user: the drive of DriveRoot(), menu entries in
// $XDG_DATA_HOME/applications, autostart entries in $XDG_CONFIG_HOME/autostart, icons in
// $XDG_DATA_HOME/icons/hicolor; the launcher that $ALMAQUIN_LAUNCHER names (an absolute
// path; the launcher sets it for the Setup it runs).
InstallerPlaces UserInstallerPlaces(const std::filesystem::path& program);

// A Start-menu item that a run adds or removes, for telling the user what was done.
struct MenuItemChange {
  std::string Name;
  std::string Folder;  // where the item's program lies; empty for a removal
  bool Added = false;
};

struct InstallReport {
  std::vector<std::string> Errors;
  std::vector<std::string> Notes;  // what was skipped or is worth knowing
  std::vector<MenuItemChange> MenuItems;
  bool Succeeded() const { return Errors.empty(); }
};

// The first arguments of the menu entry's "Uninstall" action, before "InstallHinfSection":
// "--ask <name> <folder>" makes the installer ask "Remove <name>? Your notes stay in
// <folder>." before it changes anything, when there is a display to ask on.
inline constexpr char AskFirstOption[] = "--ask";

// The registry file and the log of the drive.
std::filesystem::path RegistryFileOf(const std::filesystem::path& driveRoot);
std::filesystem::path InstallerLogOf(const std::filesystem::path& driveRoot);

// Runs the section that commandTail names: "<section> <mode> <script path>", the path
// unquoted and possibly holding blanks, either a path of this system or a Windows path on
// the drive ("C:\windows\inf\x.inf"). The mode is read but changes nothing: files always
// come from the script's folder, and nothing here needs a restart. Errors and notes hold
// no control characters (they are written as \xNN).
InstallReport InstallHinfSection(const std::string& commandTail, const InstallerPlaces& places);

// The question asked before an uninstall from the menu.
std::string RemovalQuestion(const std::string& name, const std::string& folder);
// What the user is told after a run that succeeded: the menu items it added (where their
// program lies, and where to start it) or removed; empty when it changed no menu item.
// notesFolder, when not empty, is where the removed program's notes stay.
std::string SuccessMessage(const InstallReport& report, const std::string& notesFolder);

// What a window says about a failed run: the command, every error, and that nothing was
// changed.
std::string FailureMessage(const std::string& commandTail, const InstallReport& report);
