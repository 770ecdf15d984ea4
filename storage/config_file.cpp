/*
 * Reads the calendar's configuration file from the program's folder into shared globals, turns it
 * into a draft for the settings dialog and writes a draft back. ConfigValuesOf parses the lines
 * into optional values; LoadConfigurationFrom applies them to Settings, FixedTexts, Selection and
 * MoveableList, while DraftOfConfiguration and ConfigurationLines serve the dialog and
 * SaveConfiguration writes the lines. ReadConfigurationFile records what it read in LastRead, and
 * SaveConfiguration refuses to write when the file no longer matches it; that check runs only
 * after a read of the same folder.
 */
#include "config_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "file_io.h"
#include "number_text.h"

// Set by LoadConfigurationFrom with a trailing '/', since file names are appended to it directly.
std::string ExeDir;
std::string HelpFile;
// Cleared only when the file has a non-empty Latitude or Longitude; a value that PlaceOf rejects
// still counts as a place.
bool PlaceUnset = true;
SettingsRec Settings;

namespace {

// Far more than any configuration needs; a bigger file is not read into memory.
constexpr std::size_t MaxConfigurationBytes = 64u << 20;

// The configuration file as ReadConfigurationFile last read it, so that a save does not
// overwrite what someone else wrote after that.
struct ReadFile {
  std::string Dir;
  std::optional<std::string> Content;  // no value: there was no file
  // False until ReadConfigurationFile finishes, and again after ResetConfiguration or a read that
  // throws; SaveConfiguration then skips its check.
  bool Known = false;
};
ReadFile LastRead;

// Only ASCII letters are folded; other bytes, UTF-8 ones included, compare as they are.
unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
  return text;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return Lower(x) == Lower(y);
         });
}

// The text before the first '='; empty for a line without one.
std::string NameOf(const std::string& line) {
  const auto equals = line.find('=');
  return equals == std::string::npos ? std::string() : line.substr(0, equals);
}

// The first value of every five-character name without regard to letter case, so that
// the recurrence lines need no ValueOf scan each: a later line of a name is not seen.
std::unordered_map<std::string, std::string> FirstValuesOf(const std::vector<std::string>& lines) {
  std::unordered_map<std::string, std::string> values;
  for (const auto& line : lines) {
    const auto equals = line.find('=');
    // The != 5 test also drops lines without '='. TZone has five letters too and enters the map,
    // but only names that RecurrenceNameOf accepts are looked up.
    if (equals == std::string::npos || equals != 5) continue;  // only recurrence names
    // try_emplace keeps the first value: with 15031=A and later 15031=B, both lines yield a
    // recurrence with the text A.
    values.try_emplace(Lowered(line.substr(0, equals)), line.substr(equals + 1));
  }
  return values;
}

// A real value in -limit..limit; none for an absent value, no number or one out of range.
std::optional<double> PlaceOf(const std::string& text, double limit) {
  // With limit 90, "-90" passes while "90.5" and "abc" give none.
  if (text.empty()) return std::nullopt;
  const auto value = RealOfText(text);
  if (!value || *value < -limit || *value > limit) return std::nullopt;
  return value;
}

// An absent value leaves the rule untouched; a value out of range resets it to DstRule{}, and a
// valid one sets only its three fields.
void ReadDstRule(const std::optional<DstFields>& fields, DstRule& rule) {
  if (!fields) return;
  if (IsDstRule(*fields)) {
    rule.Ordinal = fields->Ordinal;
    rule.Weekday = fields->Weekday;
    rule.Month = fields->Month;
  } else {
    rule = DstRule{};
  }
}

// Moveables are stored with the numbers of the name, in file order; LoadConfigurationFrom sorts
// them afterwards.
void ReadRecurrence(const RecurrenceLine& line) {
  const RecurrenceName& recurrence = line.Name;
  if (recurrence.Fixed) {
    const int i = DayIndexOf(recurrence.Day, recurrence.Month);
    FixedTexts[i] = line.Text;
    Selection.YearDays[i].FixedHoliday = recurrence.Holiday;
  } else {
    MoveableList.push_back(MRec{recurrence.Ordinal, recurrence.Weekday, recurrence.Month,
                                recurrence.Holiday, line.Text});
  }
}

}  // namespace

std::string DirectoryOfRunningProgram() {
  // readlink writes no terminating NUL, so the string is cut to the n bytes it returned; a failure
  // gives "./". For /opt/cal/bin/cal the result is /opt/cal/bin/.
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return "./";
  path.resize(static_cast<std::size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1);
}

std::optional<DstFields> DstFieldsOf(const std::string& value) {
  // A value must have exactly four characters: ordinal, weekday, then a two-digit month. A field
  // that is not digits becomes NoDigits.
  if (value.size() != 4) return std::nullopt;
  constexpr int NoDigits = 20;  // fails every range test of a rule
  const std::string_view text(value);
  return DstFields{DigitsOfField(text.substr(0, 1), NoDigits),
                   DigitsOfField(text.substr(1, 1), NoDigits),
                   DigitsOfField(text.substr(2, 2), NoDigits)};
}

std::optional<RecurrenceName> RecurrenceNameOf(const std::string& name) {
  if (name.size() != 5) return std::nullopt;
  // For example 15031 is fixed, day 15 of month 3, a holiday; 52031 is moveable with Ordinal 2 (5
  // less 3), Weekday 2 and month 3. Only a last character of '1' marks a holiday, and a first
  // character outside 0 to 8 rejects the name.
  RecurrenceName recurrence;
  recurrence.Holiday = name[4] == '1' ? 1 : 0;
  recurrence.Month = WholeOfText(name.substr(2, 2), 0);
  if (recurrence.Month < 1 || recurrence.Month > 12) return std::nullopt;
  if (name[0] >= '0' && name[0] <= '3') {
    recurrence.Fixed = true;
    recurrence.Day = WholeOfText(name.substr(0, 2), 0);
    if (recurrence.Day < 1 || recurrence.Day > 31) return std::nullopt;
  } else if (name[0] >= '4' && name[0] <= '8') {
    recurrence.Ordinal = name[0] - '3';
    recurrence.Weekday = WholeOfText(name.substr(1, 1), 0);
    if (recurrence.Weekday < 1 || recurrence.Weekday > 7) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return recurrence;
}

bool IsDstRule(const DstFields& fields) {
  return fields.Ordinal >= 0 && fields.Ordinal <= MaxDstOrdinal && fields.Weekday >= 1 &&
         fields.Weekday <= MaxDstWeekday && fields.Month >= 1 && fields.Month <= MaxDstMonth;
}

// Unlike IsDstRule there are no lower bounds here, so a weekday or month of 0 fits the lists
// though it is no rule.
bool FitsDstLists(const DstFields& fields) {
  return fields.Ordinal <= MaxDstOrdinal && fields.Weekday <= MaxDstWeekday &&
         fields.Month <= MaxDstMonth;
}

ConfigValues ConfigValuesOf(const std::vector<std::string>& lines) {
  ConfigValues values;
  values.Latitude = PlaceOf(ValueOf(lines, "Latitude"), MaxLatitude);
  values.Longitude = PlaceOf(ValueOf(lines, "Longitude"), MaxLongitude);
  const std::string zone = ValueOf(lines, "TZone");
  if (!zone.empty()) {
    const auto hours = WholeOfText(zone);
    if (hours && *hours >= -MaxZoneHours && *hours <= MaxZoneHours) values.ZoneHours = hours;
  }
  values.DSTBegin = DstFieldsOf(ValueOf(lines, "DSTBegin"));
  values.DSTEnd = DstFieldsOf(ValueOf(lines, "DSTEnd"));
  values.TBarSnd = ValueOf(lines, "TBarSnd");
  values.CalSnd = ValueOf(lines, "CalSnd");
  values.NotesSnd = ValueOf(lines, "NotesSnd");
  values.ToDoSnd = ValueOf(lines, "ToDoSnd");
  const std::string easterRec = ValueOf(lines, "EasterRec");
  // A present value that is not a number reads as 0, not as absent.
  if (!easterRec.empty()) values.EasterRec = WholeOfText(easterRec, 0);
  const std::string easterHol = ValueOf(lines, "EasterHol");
  if (!easterHol.empty()) values.EasterHol = WholeOfText(easterHol, 0);

  const auto firstValues = FirstValuesOf(lines);
  for (const auto& line : lines) {
    const std::string name = NameOf(line);
    const auto recurrence = RecurrenceNameOf(name);
    // at() cannot throw: any name RecurrenceNameOf accepts has five characters, so its line put it
    // into firstValues.
    if (recurrence) values.Recurrences.push_back({*recurrence, firstValues.at(Lowered(name))});
  }
  return values;
}

// Returns the first match, so a later line of the same name is ignored; an absent name and an
// empty value both give the empty text.
std::string ValueOf(const std::vector<std::string>& lines, const std::string& key) {
  for (const auto& line : lines) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    if (SameIgnoringCase(line.substr(0, equals), key)) return line.substr(equals + 1);
  }
  return {};
}

std::vector<std::string> ConfigLinesOf(const std::string& content) {
  return SplitLines(content.substr(0, content.find('\0')));
}

std::optional<std::vector<std::string>> ReadConfigurationFile(const std::string& exeDir) {
  // Clearing first leaves Known false if reading throws. A missing file is recorded too, so a save
  // notices a file created after this read.
  LastRead = {};
  auto content = ReadFileIfExists(exeDir + ConfigFileName, MaxConfigurationBytes);
  LastRead = {exeDir, content, true};
  if (!content) return std::nullopt;
  return ConfigLinesOf(*content);
}

void LoadConfiguration() { LoadConfigurationFrom(DirectoryOfRunningProgram()); }

void LoadConfigurationFrom(const std::string& exeDir) {
  ExeDir = exeDir;
  HelpFile = ExeDir + "Almaquin.hlp";
  // Only place, zone, Easter and moveables are reset here; DST rules, sounds and fixed days keep
  // their earlier values when the file lacks them.
  MoveableList.clear();
  Settings.Latitude = 0;
  Settings.Longitude = 0;
  Settings.HoursToGmt = 0;
  Settings.EasterRec = 0;
  Settings.EasterHol = 0;
  PlaceUnset = true;
  const auto file = ReadConfigurationFile(ExeDir);
  if (!file) return;
  PlaceUnset = ValueOf(*file, "Latitude").empty() && ValueOf(*file, "Longitude").empty();
  const ConfigValues values = ConfigValuesOf(*file);
  if (values.Latitude) Settings.Latitude = *values.Latitude;
  if (values.Longitude) Settings.Longitude = *values.Longitude;
  // The zone is stored negated: TZone=2 gives HoursToGmt -2.
  if (values.ZoneHours) Settings.HoursToGmt = -*values.ZoneHours;
  ReadDstRule(values.DSTBegin, Settings.DSTBegin);
  ReadDstRule(values.DSTEnd, Settings.DSTEnd);
  const std::pair<const std::string*, std::string*> sounds[] = {
      {&values.TBarSnd, &Settings.TBarSnd},
      {&values.CalSnd, &Settings.CalSnd},
      {&values.NotesSnd, &Settings.NotesSnd},
      {&values.ToDoSnd, &Settings.ToDoSnd}};
  for (const auto& [value, field] : sounds) {
    if (!value->empty()) *field = *value;
  }
  if (values.EasterRec) Settings.EasterRec = *values.EasterRec;
  if (values.EasterHol) Settings.EasterHol = *values.EasterHol;
  for (const RecurrenceLine& line : values.Recurrences) ReadRecurrence(line);
  std::stable_sort(MoveableList.begin(), MoveableList.end(),
                   [](const MRec& a, const MRec& b) { return CompareMRec(a, b) < 0; });
}

ConfigDraft DraftOfConfiguration(const ConfigValues& values) {
  ConfigDraft draft;
  draft.WritePlace = values.Latitude || values.Longitude;
  draft.Latitude = values.Latitude.value_or(0);
  draft.Longitude = values.Longitude.value_or(0);
  if (values.ZoneHours) draft.TZoneText = std::to_string(*values.ZoneHours);
  // The dialog's lists start on their first items; a begin it can show switches daylight
  // saving on, an end it cannot show switches it off again.
  draft.DSTBegin = draft.DSTEnd = DstRule{1, 1, 1, 0, {}};
  // A begin that fits with no DSTEnd enables daylight saving, the end staying on the first list
  // items; a DSTEnd that does not fit disables it whatever the begin.
  if (const auto& begin = values.DSTBegin; begin && FitsDstLists(*begin)) {
    draft.DSTBegin = DstRule{begin->Ordinal, begin->Weekday, begin->Month, 0, {}};
    draft.DstEnabled = true;
  }
  if (const auto& end = values.DSTEnd) {
    if (FitsDstLists(*end))
      draft.DSTEnd = DstRule{end->Ordinal, end->Weekday, end->Month, 0, {}};
    else
      draft.DstEnabled = false;
  }
  draft.TBarSnd = values.TBarSnd;
  draft.CalSnd = values.CalSnd;
  draft.NotesSnd = values.NotesSnd;
  draft.ToDoSnd = values.ToDoSnd;
  for (const auto& [recurrence, text] : values.Recurrences) {
    if (recurrence.Fixed) {
      draft.FixedDays[DayIndexOf(recurrence.Day, recurrence.Month)] = FRec{recurrence.Holiday, text};
    } else {
      // The draft holds these three numbers less one; ConfigurationLines adds 4, 1 and 1 back, so
      // Ordinal 2 from 52031 returns as the digit 5.
      draft.Moveables.push_back(MRec{recurrence.Ordinal - 1, recurrence.Weekday - 1,
                                     recurrence.Month - 1, recurrence.Holiday, text});
    }
  }
  std::stable_sort(draft.Moveables.begin(), draft.Moveables.end(),
                   [](const MRec& a, const MRec& b) { return CompareMRec(a, b) < 0; });
  // Twelve boxes each; the three Sundays have no holiday box, and -1 checks none.
  constexpr int allDays = 4095;
  constexpr int sundays = 4 | 64 | 512;
  draft.EasterRec = values.EasterRec.value_or(0) & allDays;
  const int holidays = values.EasterHol.value_or(0);
  // For example EasterHol 4095 gives 4095 & ~580 = 3515, and EasterRec bits above the twelfth are
  // dropped.
  draft.EasterHol = holidays == -1 ? 0 : holidays & allDays & ~sundays;
  return draft;
}

std::vector<std::string> ConfigurationLines(const ConfigDraft& draft) {
  std::vector<std::string> lines;
  if (draft.WritePlace) {
    lines.push_back("Latitude=" + RealText(draft.Latitude));
    lines.push_back("Longitude=" + RealText(draft.Longitude));
  }
  // TZone is always written, with an empty value when the draft has no zone text.
  lines.push_back("TZone=" + draft.TZoneText);
  char name[64];
  if (draft.DstEnabled) {
    // %1d is only a minimum width, so each field must stay below 10 for the value to keep the four
    // characters DstFieldsOf reads; begin 2, 7, 3 gives 2703.
    std::snprintf(name, sizeof name, "%1d%1d%02d", draft.DSTBegin.Ordinal, draft.DSTBegin.Weekday,
                  draft.DSTBegin.Month);
    lines.push_back(std::string("DSTBegin=") + name);
    std::snprintf(name, sizeof name, "%1d%1d%02d", draft.DSTEnd.Ordinal, draft.DSTEnd.Weekday,
                  draft.DSTEnd.Month);
    lines.push_back(std::string("DSTEnd=") + name);
  }
  const std::pair<const char*, const std::string*> sounds[] = {{"TBarSnd=", &draft.TBarSnd},
                                                               {"CalSnd=", &draft.CalSnd},
                                                               {"NotesSnd=", &draft.NotesSnd},
                                                               {"ToDoSnd=", &draft.ToDoSnd}};
  for (const auto& [key, value] : sounds) {
    if (!value->empty()) lines.push_back(key + *value);
  }
  // Days with no name and no holiday are left out; only Holiday 1 writes a holiday digit of 1.
  for (int i = 1; i <= 366; ++i) {
    const FRec& fixed = draft.FixedDays[i];
    if (fixed.Name.empty() && fixed.Holiday == 0) continue;
    int day = 0, month = 0;
    DateOfDayIndex(i, day, month);
    std::snprintf(name, sizeof name, "%02d%02d%1d", day, month, fixed.Holiday == 1 ? 1 : 0);
    // The parentheses make the right side a std::string first; name + "=" alone would try to add
    // two pointers.
    lines.push_back(name + ("=" + fixed.Name));
  }
  for (const MRec& moveable : draft.Moveables) {
    if (moveable.Name.empty() && moveable.Holiday == 0) continue;
    std::snprintf(name, sizeof name, "%1d%1d%02d%1d", moveable.Ordinal + 4, moveable.Weekday + 1,
                  moveable.Month + 1, moveable.Holiday == 1 ? 1 : 0);
    lines.push_back(name + ("=" + moveable.Name));
  }
  lines.push_back("EasterRec=" + std::to_string(draft.EasterRec));
  lines.push_back("EasterHol=" + std::to_string(draft.EasterHol));
  return lines;
}

void SaveConfiguration(const ConfigDraft& draft) {
  const std::string path = ExeDir + ConfigFileName;
  const std::string content = JoinLinesCrLf(ConfigurationLines(draft));
  // The file may be a link kept elsewhere: the file it points to is replaced, the link stays.
  const FolderLock lock(FolderOf(FollowLinks(path)));
  lock.Require(path);
  // The check runs only when the last read was of this folder; any difference, including a file
  // that appeared or vanished, stops the save and leaves the file as it is.
  if (LastRead.Known && LastRead.Dir == ExeDir &&
      ReadFileIfExists(path, MaxConfigurationBytes) != LastRead.Content) {
    throw FileError("Cannot save file \"" + path +
                    "\". Another program changed it after it was read here; it is left as it "
                    "is. Open the dialog again to edit its new content.");
  }
  WriteFileReplacing(path, content, std::nullopt, Links::Follow);
  // Recording what was written lets a second save in a row pass the check.
  if (LastRead.Known && LastRead.Dir == ExeDir) LastRead.Content = content;
}

void ResetConfiguration() {
  Settings = SettingsRec{};
  PlaceUnset = true;
  ExeDir.clear();
  HelpFile.clear();
  LastRead = {};
}
