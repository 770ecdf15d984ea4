#include "day_events.h"

#include <algorithm>

#include "byte_text.h"
#include "day_notes.h"
#include "delta_t.h"
#include "moon.h"
#include "recurrences.h"
#include "year_tables.h"

namespace {

// Puts the selection back however the collection ends.
class SelectionKeeper {
 public:
  SelectionKeeper() : saved_(SaveSelectionState()) {}
  ~SelectionKeeper() { RestoreSelectionState(saved_); }
  // Runs `visit` with the selection put back, and keeps what it makes of it.
  void Between(const std::function<void()>& visit) {
    RestoreSelectionState(saved_);
    visit();
    saved_ = SaveSelectionState();
  }
  SelectionKeeper(const SelectionKeeper&) = delete;
  SelectionKeeper& operator=(const SelectionKeeper&) = delete;

 private:
  SelectionState saved_;
};

// The notes the window would show for the year: DayNotes while it is the selected year,
// else its file. A selected year whose file could not be read is read again, so that
// its fault is reported rather than its notes silently left out.
std::array<NoteStct, 367> NotesOfYear(int year, int selectedYear) {
  std::array<NoteStct, 367> notes;
  if (year == selectedYear && year != UnreadableNotesYear) {
    for (int k = 0; k <= 366; ++k) notes[k] = DayNotes[k];
    return notes;
  }
  return ReadYearNotes(year);
}

void TakeMonth(int year, int month, const ExportContent& content,
               const std::array<NoteStct, 367>& notes,
               const std::function<void(const DayEvent&)>& take) {
  std::vector<PrincipalPhase> phases;
  if (content.MoonPhases) phases = PrincipalPhasesOfMonth(year, month);
  for (int d = 1; d <= Selection.MonthDays; ++d) {
    const int k = Selection.MonthFirstIndex + d - 1;
    if (content.RecurringDays) {
      const bool red = IsRedDay(k);
      std::vector<std::string> taken;  // in UTF-8, as the UID sees them
      for (const std::string& name : DayNameList(k)) {
        // An empty item (a holiday flag without a name) is a blank line in the panel.
        if (name.empty()) continue;
        std::string utf8 = Utf8OfBytes(name);
        if (std::find(taken.begin(), taken.end(), utf8) != taken.end()) continue;
        taken.push_back(std::move(utf8));
        DayEvent event;
        event.Kind = EventKind::RecurringDay;
        event.Year = year, event.Month = month, event.Day = d;
        event.Text = name;
        event.Holiday = red;
        take(event);
      }
    }
    if (content.MoonPhases) {
      for (const PrincipalPhase& phase : phases) {
        if (JdToCivil(phase.Instant).Day != d) continue;
        DayEvent event;
        event.Kind = EventKind::MoonPhase;
        event.Year = year, event.Month = month, event.Day = d;
        event.Text = PhaseNames[phase.Code / 2];
        event.Instant = TerrestrialToUniversal(phase.Instant);
        event.PhaseCode = phase.Code;
        take(event);
      }
    }
    if (content.Notes && notes[k].HasNote == 1) {
      DayEvent event;
      event.Kind = EventKind::Note;
      event.Year = year, event.Month = month, event.Day = d;
      event.Text = notes[k].Text;
      take(event);
    }
  }
}

}  // namespace

std::string SpanProblem(int fromYear, int toYear) {
  if (fromYear < FirstCalendarYear || fromYear > LastCalendarYear || toYear < FirstCalendarYear ||
      toYear > LastCalendarYear)
    return "The years must lie between " + std::to_string(FirstCalendarYear) + " and " +
           std::to_string(LastCalendarYear) + ".";
  if (fromYear > toYear) return "The first year must not come after the last year.";
  return {};
}

std::vector<DayEvent> CollectDayEvents(int fromYear, int toYear, const ExportContent& content) {
  std::vector<DayEvent> events;
  ForEachDayEvent(fromYear, toYear, content,
                  [&](const DayEvent& event) { events.push_back(event); });
  return events;
}

void ForEachDayEvent(int fromYear, int toYear, const ExportContent& content,
                     const std::function<void(const DayEvent&)>& take,
                     const std::function<void(int year)>& yearDone) {
  if (!SpanProblem(fromYear, toYear).empty()) return;
  int selectedYear = Selection.SelYear;
  SelectionKeeper keeper;
  for (int year = fromYear; year <= toYear; ++year) {
    std::array<NoteStct, 367> notes;
    if (content.Notes) notes = NotesOfYear(year, selectedYear);
    // The same tables as a selection of the year, without its notes round trip.
    BuildYearTables(year);
    for (int month = 1; month <= 12; ++month) {
      SelectMonth(month);
      TakeMonth(year, month, content, notes, take);
    }
    if (yearDone) {
      keeper.Between([&] { yearDone(year); });
      selectedYear = Selection.SelYear;
    }
  }
}
