#include "year_tables.h"

#include <exception>

#include "day_notes.h"
#include "file_io.h"
#include "moon.h"
#include "recurrences.h"
#include "settings.h"
#include "sun.h"

std::array<std::string, DaySlots> FixedTexts;
std::vector<MRec> MoveableList;
SelectionState Selection;

int CompareMRec(const MRec& a, const MRec& b) {
  auto order = [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (a.Month != b.Month) return order(a.Month, b.Month);
  if (a.Ordinal != b.Ordinal) return order(a.Ordinal, b.Ordinal);
  return order(a.Weekday, b.Weekday);
}

int NthWeekday(int ordinal, int weekday, int month) {
  const int first = MonthStartIndex[month];
  int i = first;
  while (Selection.YearDays[i].Weekday != weekday) ++i;  // at most 6 steps
  int r = i + 7 * ordinal - 7;
  if (r - first + 1 > MonthLength[month]) r -= 7;    // no fifth such weekday
  if (month == 2 && r == 60 && Selection.LeapYear == 0) r -= 7;  // 29 February of a common year
  return r;
}

namespace {

// One day of the weekday pass: Sundays are holidays before any recurrence is applied.
void LayOutDay(int k, int& weekday) {
  Selection.YearDays[k].Weekday = weekday;
  Selection.YearDays[k].Holiday = weekday == 1 ? 1 : 0;
  weekday = weekday == 7 ? 1 : weekday + 1;
}

}  // namespace

void BuildYear(int year) {
  // First, so that a failed save throws while the year left is still whole and selected.
  SaveYearNotes(Selection.SelYear);
  BuildYearTables(year);
  for (int k = 0; k <= 366; ++k) DayNotes[k] = NoteStct{};
  LoadYearNotes(Selection.SelYear);
}

void BuildYearTables(int year) {
  Selection.SelYear = year;
  Selection.LeapYear = IsLeapYear(year) ? 1 : 0;
  int w = WeekdayOfNewYear(year);
  for (int k = 1; k <= 59; ++k) LayOutDay(k, w);
  // In a common year slot 60 is no day: 1 March follows 28 February.
  if (Selection.LeapYear == 1) LayOutDay(60, w);
  for (int k = 61; k <= 366; ++k) LayOutDay(k, w);
  for (int k = 1; k <= 366; ++k) Selection.YearTexts[k].clear();
  ApplyEasterDays();
  ApplyMoveableRecurrences();
  if (Settings.DSTBegin.Ordinal > 0 && Settings.DSTEnd.Ordinal > 0) {
    Selection.DstBeginIndex =
        NthWeekday(Settings.DSTBegin.Ordinal, Settings.DSTBegin.Weekday, Settings.DSTBegin.Month);
    Selection.DstEndIndex =
        NthWeekday(Settings.DSTEnd.Ordinal, Settings.DSTEnd.Weekday, Settings.DSTEnd.Month);
  } else {
    Selection.DstBeginIndex = 0;
    Selection.DstEndIndex = 0;
  }
}

void SelectMonth(int month) {
  Selection.SelMonth = month;
  Selection.MonthFirstIndex = MonthStartIndex[month];
  Selection.MonthDays = MonthLength[month] - (month == 2 && Selection.LeapYear == 0 ? 1 : 0);
  Selection.MonthCaption = std::string(MonthNames[month]) + " " + std::to_string(Selection.SelYear);
  ComputeMoonPhases(Selection.SelYear, Selection.SelMonth);
}

void SelectDay(int day) {
  Selection.SelDay = day;
  Selection.SelIndex = DayIndexOf(day, Selection.SelMonth);
  Selection.DstActive =
      Selection.DstBeginIndex <= Selection.SelIndex && Selection.SelIndex < Selection.DstEndIndex
          ? 1
          : 0;
  UpdateSunTexts();
  Selection.WindowCaption =
      "Almaquin - " + std::string(DayNames[Selection.YearDays[Selection.SelIndex].Weekday]) + " " +
      std::to_string(day) + " " + std::string(MonthNames[Selection.SelMonth]) + " " +
      std::to_string(Selection.SelYear);
}

void SelectDate(int day, int month, int year) {
  std::exception_ptr unreadableNotes;
  if (year != Selection.SelYear) {
    try {
      BuildYear(year);
    } catch (const FileError&) {
      // The year left could not be saved: BuildYear changed nothing, that year stays.
      if (Selection.SelYear != year) throw;
      // The new year is built, shown without its unreadable notes; the window must not
      // see a half-selected date, so the fault is reported once the selection is whole.
      unreadableNotes = std::current_exception();
    }
    SelectMonth(month);
  } else if (month != Selection.SelMonth) {
    SelectMonth(month);
  }
  SelectDay(day);
  if (unreadableNotes) std::rethrow_exception(unreadableNotes);
}

void ResetYearTables() {
  FixedTexts.fill({});
  MoveableList.clear();
  Selection = {};
}
