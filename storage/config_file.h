// Almaquin.ini: one name=value line per setting or recurrence, in the program's folder.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "settings.h"
#include "year_tables.h"

inline constexpr const char* ConfigFileName = "Almaquin.ini";

// The folder of the running program with a trailing '/': configuration, notes, help
// and exported pages live there.
extern std::string ExeDir;
// ExeDir + "Almaquin.hlp", set with ExeDir.
extern std::string HelpFile;

// The folder of the running program's executable, with a trailing '/'.
std::string DirectoryOfRunningProgram();

// The value of the first line whose name (the text before its first '=') equals the key
// without regard to letter case; empty when no line names it.
std::string ValueOf(const std::vector<std::string>& lines, const std::string& key);

// The fields of a daylight-saving value "OWMM": ordinal, weekday and two-digit month,
// each 20 (no rule's value) unless all its characters are decimal digits, so "51+3" is
// no rule; none when the value is not four characters long. The callers apply their
// own range tests.
struct DstFields {
  int Ordinal, Weekday, Month;
};
std::optional<DstFields> DstFieldsOf(const std::string& value);

// What the five-character name of a recurrence line says: "DDMMH" for a fixed day,
// "OWMMH" for a moveable one (O = 4..8 for the 1st..4th and the last, W = 1..7 from
// Sunday), H = "1" for a holiday. None for any other name or a day, weekday or month out
// of range; a day is not compared with the length of its month.
struct RecurrenceName {
  bool Fixed = false;
  int Day = 0;      // 1..31, fixed days only
  int Ordinal = 0;  // 1..5 (5 = last), moveable days only
  int Weekday = 0;  // 1..7, moveable days only
  int Month = 0;    // 1..12
  int Holiday = 0;  // 0 or 1
};
std::optional<RecurrenceName> RecurrenceNameOf(const std::string& name);

// The largest magnitude of a latitude and a longitude in degrees and of a time zone's
// offset in hours that a configuration holds: a value beyond it is neither read nor saved.
inline constexpr double MaxLatitude = 90;
inline constexpr double MaxLongitude = 180;
inline constexpr int MaxZoneHours = 12;

// The largest ordinal (5 = last), weekday (7 = Saturday) and month of a daylight-saving
// rule.
inline constexpr int MaxDstOrdinal = 5;
inline constexpr int MaxDstWeekday = 7;
inline constexpr int MaxDstMonth = 12;

// A rule the calendar applies: ordinal 0..5, weekday 1..7, month 1..12.
bool IsDstRule(const DstFields& fields);
// A rule the Options dialog shows: each field no larger than its list, where a 0 leaves
// the list without a choice.
bool FitsDstLists(const DstFields& fields);

// A recurrence line: what its name says, with the text of the first line of that name.
struct RecurrenceLine {
  RecurrenceName Name;
  std::string Text;
};

// What the lines of a configuration say, value by value: the inverse of
// ConfigurationLines, shared by the start-up and the Options dialog. A value that is
// absent, no number or out of range has none, so that each reader keeps its own default.
struct ConfigValues {
  std::optional<double> Latitude;   // -MaxLatitude..MaxLatitude
  std::optional<double> Longitude;  // -MaxLongitude..MaxLongitude
  std::optional<int> ZoneHours;     // TZone as written, -MaxZoneHours..MaxZoneHours
  std::optional<DstFields> DSTBegin, DSTEnd;  // any four-character value
  std::string TBarSnd, CalSnd, NotesSnd, ToDoSnd;  // empty: none
  std::optional<int> EasterRec, EasterHol;  // 0 for a text that is no number
  std::vector<RecurrenceLine> Recurrences;  // in the order of their lines
};
ConfigValues ConfigValuesOf(const std::vector<std::string>& lines);

// The lines of configuration file content: a NUL ends the text.
std::vector<std::string> ConfigLinesOf(const std::string& content);

// The lines of the configuration file of a folder (ending in '/'), or no value when no
// file of that name exists. Throws FileError when something of that name exists (a
// directory too) but cannot be read as a file.
std::optional<std::vector<std::string>> ReadConfigurationFile(const std::string& exeDir);

// Neither Latitude nor Longitude had a value in the configuration read at start (the
// base file has neither line): the place was never set, and 0° N 0° E is no real one.
extern bool PlaceUnset;

// Sets ExeDir to the running program's folder and reads its configuration into
// Settings, FixedTexts, the FixedHoliday flags and MoveableList.
void LoadConfiguration();

// The same for the configuration of a given folder (ending in '/'). An absent file
// leaves the defaults silently. A file that exists but cannot be read leaves the
// defaults too and then throws FileError naming the file and the reason.
void LoadConfigurationFrom(const std::string& exeDir);

// One day of the Options dialog's working copy.
struct FRec {
  int Holiday = 0;
  std::string Name;  // comma text
};

// What the Options dialog hands over to be written. Moveables hold list positions:
// Ordinal 0..4 (4 = last), Weekday 0..6 (0 = Sunday), Month 0..11.
struct ConfigDraft {
  // false leaves the place unset: no Latitude and Longitude lines, as in the base file.
  bool WritePlace = true;
  double Latitude = 0;
  double Longitude = 0;
  std::string TZoneText = "0";
  bool DstEnabled = false;
  DstRule DSTBegin, DSTEnd;  // ordinal 1..5, weekday 1..7, month 1..12
  std::string TBarSnd, CalSnd, NotesSnd, ToDoSnd;
  std::array<FRec, DaySlots> FixedDays;
  std::vector<MRec> Moveables;
  int EasterRec = 0;
  int EasterHol = 0;
};

// The draft that the Options dialog hands over when "Ok" is pressed at once on these
// values: what a dialog that changes only some of the settings writes back for the rest.
// A place that is absent stays unset here (WritePlace false).
ConfigDraft DraftOfConfiguration(const ConfigValues& values);

// The lines of the configuration file for a draft, in the order they are written.
std::vector<std::string> ConfigurationLines(const ConfigDraft& draft);

// Replaces ExeDir + "Almaquin.ini" with the draft's lines (a link is followed: the file
// it points to is replaced). When ReadConfigurationFile last read that folder, the file
// is replaced only while it still holds what was read then (or what this function wrote
// since): another program's change is not overwritten. Throws FileError, leaving the old
// file whole, when it cannot be written or was changed meanwhile; the text says which.
void SaveConfiguration(const ConfigDraft& draft);

// Settings and the recurrence tables back to their start state (for tests).
void ResetConfiguration();
