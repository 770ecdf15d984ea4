// A notes file of any content, through the store's own functions in a folder of its own:
// whatever is read, written and read again gives the same notes, every note keeps the
// form the store promises (no trailing blanks, HasNote exactly when there is text), and
// the first week of January read for the reminders is the same as those days read for
// the whole year.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine.h"
#include "temp_folder.h"

namespace {

// Removed with everything in it when the fuzzer exits.
std::optional<TempFolder> folder;
constexpr int Year = 2024;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool SameNotes(const std::array<NoteStct, NoteSlots>& a, const std::array<NoteStct, NoteSlots>& b) {
  for (int k = 0; k < NoteSlots; ++k)
    if (a[k].HasNote != b[k].HasNote || a[k].Text != b[k].Text) return false;
  return true;
}

std::array<NoteStct, NoteSlots> LoadedYear() {
  ResetDayNotes();
  LoadYearNotes(Year);
  return DayNotes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder.emplace();
  ExeDir = folder->Dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  folder->Write("Aq" + std::to_string(Year) + ".dat",
                std::string(reinterpret_cast<const char*>(data), size));
  const auto first = LoadedYear();
  for (const NoteStct& note : first) {
    Check(note.HasNote == (note.Text.empty() ? 0 : 1));
    Check(TrimTrailingBlanks(note.Text) == note.Text);
  }

  ResetDayNotes();
  LoadNextYearFirstWeek(Year - 1);
  for (int day = 1; day <= 7; ++day) {
    Check(DayNotes[366 + day].HasNote == first[day].HasNote &&
          DayNotes[366 + day].Text == first[day].Text);
  }

  DayNotes = first;
  SaveYearNotes(Year);
  Check(SameNotes(LoadedYear(), first));
  return 0;
}
