// XDG desktop entries, through which the desktop shows what the installer registers: a
// Start-menu item becomes a menu entry in $XDG_DATA_HOME/applications, a program of the
// Run key an autostart entry in $XDG_CONFIG_HOME/autostart.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"

struct DesktopAction {
  std::string Id;    // the name in "Actions=" and "[Desktop Action Id]"
  std::string Name;  // what the menu shows
  ProgramCall Call;
};

struct DesktopEntry {
  std::string Name;
  ProgramCall Call;
  std::string TryExec;        // the program whose absence hides the entry; left out when empty
  std::string WorkingFolder;  // "Path=", left out when empty
  std::vector<DesktopAction> Actions;
  std::string GenericName;     // what kind of program it is; left out when empty, as are
  std::string Comment;         // the tooltip and the three below
  std::string Icon;            // a name of the icon theme
  std::string Categories;      // "Office;Calendar;"
  std::string StartupWMClass;  // the class of the program's windows
};

// The text of the entry's file.
std::string DesktopEntryText(const DesktopEntry& entry);

// The Exec value that starts the call: every word quoted, '"', '`', '$' and '\' escaped
// inside the quotes, '%' doubled, and the whole escaped once more as a string value, as the
// desktop entry rules require. Nothing is left for a shell to interpret.
std::string DesktopExecValue(const ProgramCall& call);

// A value of the string kind: '\', newline, tab and carriage return escaped, and a
// leading blank written as \s.
std::string DesktopStringValue(const std::string& text);

// "almaquin-<kind>-<name>-<name>.desktop", the names in lower case with every character
// other than a letter or a digit turned into '-'.
std::string DesktopFileName(const std::string& kind, const std::vector<std::string>& names);

// The file name of the menu entry of a Start-menu item: its desktop file id, in the
// reverse-DNS form that is also the application id of the program's windows, so that
// desktops match a window to its entry: "org.almaquin.<Item>.desktop" when the group and the
// item have one name ("Almaquin" gives org.almaquin.Almaquin.desktop, the id of the calendar
// and of its system-wide entry, which the user's entry then takes the place of), else
// "org.almaquin.<Group>.<Item>.desktop". A character other than an ASCII letter or digit
// becomes '_', and so does a leading digit's place (prefixed).
std::string MenuEntryFileName(const std::string& group, const std::string& item);

// The icon theme's name of a program's icon: "almaquin-<name>" after the program's file
// name without its extension ("Almaquin.exe" gives "almaquin-almaquin"), made as above.
std::string DesktopIconName(const std::string& programFileName);
