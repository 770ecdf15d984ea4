// The configuration reader on any file content. Whatever it accepts lies in range, and
// what the Options dialog would write of it reads back as the same settings: the writer
// and the reader agree on every value the reader can produce.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "config_file.h"
#include "engine.h"
#include "temp_folder.h"

namespace {

// Removed with everything in it when the fuzzer exits.
std::optional<TempFolder> folder;

struct Loaded {
  SettingsRec Settings;
  std::array<std::string, DaySlots> Texts;
  std::array<int, DaySlots> Holidays{};
  std::vector<MRec> Moveables;
};

// Ordinal 0 is no rule, whatever the weekday and month.
bool SameRule(const DstRule& a, const DstRule& b) {
  if (a.Ordinal == 0 || b.Ordinal == 0) return a.Ordinal == b.Ordinal;
  return a.Ordinal == b.Ordinal && a.Weekday == b.Weekday && a.Month == b.Month;
}

Loaded Load(const std::string& content) {
  ResetEngine();
  folder->Write(ConfigFileName, content);
  LoadConfigurationFrom(folder->Dir());
  Loaded loaded{Settings, FixedTexts, {}, {}};
  for (int i = 0; i < DaySlots; ++i) loaded.Holidays[i] = Selection.YearDays[i].FixedHoliday;
  // An entry with neither a name nor the holiday flag says nothing; the writer drops it.
  for (const MRec& moveable : MoveableList)
    if (!moveable.Name.empty() || moveable.Holiday != 0) loaded.Moveables.push_back(moveable);
  return loaded;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckInRange(const Loaded& loaded) {
  const SettingsRec& s = loaded.Settings;
  Check(s.Latitude >= -90 && s.Latitude <= 90);
  Check(s.Longitude >= -180 && s.Longitude <= 180);
  Check(s.HoursToGmt >= -12 && s.HoursToGmt <= 12);
  for (const DstRule* rule : {&s.DSTBegin, &s.DSTEnd}) {
    if (rule->Ordinal == 0) continue;
    Check(rule->Ordinal <= 5 && rule->Weekday >= 1 && rule->Weekday <= 7 && rule->Month >= 1 &&
          rule->Month <= 12);
  }
  for (std::size_t i = 0; i < loaded.Moveables.size(); ++i) {
    const MRec& m = loaded.Moveables[i];
    Check(m.Ordinal >= 1 && m.Ordinal <= 5 && m.Weekday >= 1 && m.Weekday <= 7 && m.Month >= 1 &&
          m.Month <= 12 && (m.Holiday == 0 || m.Holiday == 1));
    if (i > 0) Check(CompareMRec(loaded.Moveables[i - 1], m) <= 0);
  }
}

ConfigDraft DraftOf(const Loaded& loaded) {
  ConfigDraft draft;
  draft.Latitude = loaded.Settings.Latitude;
  draft.Longitude = loaded.Settings.Longitude;
  draft.TZoneText = std::to_string(-loaded.Settings.HoursToGmt);
  draft.DstEnabled = loaded.Settings.DSTBegin.Ordinal != 0 || loaded.Settings.DSTEnd.Ordinal != 0;
  draft.DSTBegin = loaded.Settings.DSTBegin;
  draft.DSTEnd = loaded.Settings.DSTEnd;
  draft.TBarSnd = loaded.Settings.TBarSnd;
  draft.CalSnd = loaded.Settings.CalSnd;
  draft.NotesSnd = loaded.Settings.NotesSnd;
  draft.ToDoSnd = loaded.Settings.ToDoSnd;
  for (int i = 1; i < DaySlots; ++i) draft.FixedDays[i] = {loaded.Holidays[i], loaded.Texts[i]};
  for (const MRec& m : loaded.Moveables)
    draft.Moveables.push_back({m.Ordinal - 1, m.Weekday - 1, m.Month - 1, m.Holiday, m.Name});
  draft.EasterRec = loaded.Settings.EasterRec;
  draft.EasterHol = loaded.Settings.EasterHol;
  return draft;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder.emplace();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Loaded first = Load(std::string(reinterpret_cast<const char*>(data), size));
  CheckInRange(first);

  std::string written;
  for (const std::string& line : ConfigurationLines(DraftOf(first))) written += line + "\r\n";
  const Loaded second = Load(written);
  const SettingsRec& a = first.Settings;
  const SettingsRec& b = second.Settings;
  Check(a.Latitude == b.Latitude && a.Longitude == b.Longitude && a.HoursToGmt == b.HoursToGmt);
  Check(SameRule(a.DSTBegin, b.DSTBegin) && SameRule(a.DSTEnd, b.DSTEnd));
  Check(a.TBarSnd == b.TBarSnd && a.CalSnd == b.CalSnd && a.NotesSnd == b.NotesSnd &&
        a.ToDoSnd == b.ToDoSnd);
  Check(a.EasterRec == b.EasterRec && a.EasterHol == b.EasterHol);
  Check(first.Texts == second.Texts && first.Holidays == second.Holidays);
  // A name whose last character is neither 0 nor 1 ("64102") is written as the name with
  // 0; the reader takes the first line of a name for every entry of that name.
  std::vector<MRec> expected = first.Moveables;
  for (std::size_t i = 0; i < expected.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (CompareMRec(expected[j], expected[i]) == 0 &&
          expected[j].Holiday == expected[i].Holiday) {
        expected[i].Name = expected[j].Name;
        break;
      }
  Check(expected == second.Moveables);
  return 0;
}
