#include "year_tables.h"

#include <exception>

#include "day_notes.h"
#include "file_io.h"
#include "moon.h"
#include "recurrences.h"
#include "settings.h"
#include "sun.h"

std::array<DayRec, DaySlots> YearDays;
std::array<std::string, DaySlots> FixedTexts;
std::array<std::string, DaySlots> YearTexts;
std::vector<MRec> MoveableList;

int SelDay, SelMonth, SelYear, SelIndex;
int TodayDay, TodayMonth, TodayYear, TodayIndex;
int LeapYear;
int DstBeginIndex, DstEndIndex;
int MonthFirstIndex, MonthDays;
std::string MonthCaption, WindowCaption;
std::string SunriseText, SunsetText;
int DstActive;
std::array<int, 32> MoonPhaseTable;

int CompareMRec(const MRec& a, const MRec& b) {
  auto order = [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (a.Month != b.Month) return order(a.Month, b.Month);
  if (a.Ordinal != b.Ordinal) return order(a.Ordinal, b.Ordinal);
  return order(a.Weekday, b.Weekday);
}

int NthWeekday(int ordinal, int weekday, int month) {
  const int first = MonthStartIndex[month];
  int i = first;
  while (YearDays[i].Weekday != weekday) ++i;  // at most 6 steps
  int r = i + 7 * ordinal - 7;
  if (r - first + 1 > MonthLength[month]) r -= 7;    // no fifth such weekday
  if (month == 2 && r == 60 && LeapYear == 0) r -= 7;  // 29 February of a common year
  return r;
}

namespace {

// One day of the weekday pass: Sundays are holidays before any recurrence is applied.
void LayOutDay(int k, int& weekday) {
  YearDays[k].Weekday = weekday;
  YearDays[k].Holiday = weekday == 1 ? 1 : 0;
  weekday = weekday == 7 ? 1 : weekday + 1;
}

}  // namespace

void BuildYear(int year) {
  // First, so that a failed save throws while the year left is still whole and selected.
  SaveYearNotes(SelYear);
  BuildYearTables(year);
  for (int k = 0; k <= 366; ++k) DayNotes[k] = NoteStct{};
  LoadYearNotes(SelYear);
}

void BuildYearTables(int year) {
  SelYear = year;
  LeapYear = IsLeapYear(year) ? 1 : 0;
  int w = WeekdayOfNewYear(year);
  for (int k = 1; k <= 59; ++k) LayOutDay(k, w);
  // In a common year slot 60 is no day: 1 March follows 28 February.
  if (LeapYear == 1) LayOutDay(60, w);
  for (int k = 61; k <= 366; ++k) LayOutDay(k, w);
  for (int k = 1; k <= 366; ++k) YearTexts[k].clear();
  ApplyEasterDays();
  ApplyMoveableRecurrences();
  if (Settings.DSTBegin.Ordinal > 0 && Settings.DSTEnd.Ordinal > 0) {
    DstBeginIndex = NthWeekday(Settings.DSTBegin.Ordinal, Settings.DSTBegin.Weekday,
                               Settings.DSTBegin.Month);
    DstEndIndex =
        NthWeekday(Settings.DSTEnd.Ordinal, Settings.DSTEnd.Weekday, Settings.DSTEnd.Month);
  } else {
    DstBeginIndex = 0;
    DstEndIndex = 0;
  }
}

void SelectMonth(int month) {
  SelMonth = month;
  MonthFirstIndex = MonthStartIndex[month];
  MonthDays = MonthLength[month] - (month == 2 && LeapYear == 0 ? 1 : 0);
  MonthCaption = std::string(MonthNames[month]) + " " + std::to_string(SelYear);
  ComputeMoonPhases(SelYear, SelMonth);
}

void SelectDay(int day) {
  SelDay = day;
  SelIndex = DayIndexOf(day, SelMonth);
  DstActive = DstBeginIndex <= SelIndex && SelIndex < DstEndIndex ? 1 : 0;
  UpdateSunTexts();
  WindowCaption = "Almaquin - " + std::string(DayNames[YearDays[SelIndex].Weekday]) + " " +
                  std::to_string(day) + " " + std::string(MonthNames[SelMonth]) + " " +
                  std::to_string(SelYear);
}

void SelectDate(int day, int month, int year) {
  std::exception_ptr unreadableNotes;
  if (year != SelYear) {
    try {
      BuildYear(year);
    } catch (const FileError&) {
      // The year left could not be saved: BuildYear changed nothing, that year stays.
      if (SelYear != year) throw;
      // The new year is built, shown without its unreadable notes; the window must not
      // see a half-selected date, so the fault is reported once the selection is whole.
      unreadableNotes = std::current_exception();
    }
    SelectMonth(month);
  } else if (month != SelMonth) {
    SelectMonth(month);
  }
  SelectDay(day);
  if (unreadableNotes) std::rethrow_exception(unreadableNotes);
}

SelectionState SaveSelectionState() {
  return {YearDays,      YearTexts,     SelDay,      SelMonth,        SelYear,       SelIndex,
          LeapYear,      DstBeginIndex, DstEndIndex, MonthFirstIndex, MonthDays,     MonthCaption,
          WindowCaption, SunriseText,   SunsetText,  DstActive,       MoonPhaseTable};
}

void RestoreSelectionState(const SelectionState& state) {
  YearDays = state.YearDays;
  YearTexts = state.YearTexts;
  SelDay = state.SelDay;
  SelMonth = state.SelMonth;
  SelYear = state.SelYear;
  SelIndex = state.SelIndex;
  LeapYear = state.LeapYear;
  DstBeginIndex = state.DstBeginIndex;
  DstEndIndex = state.DstEndIndex;
  MonthFirstIndex = state.MonthFirstIndex;
  MonthDays = state.MonthDays;
  MonthCaption = state.MonthCaption;
  WindowCaption = state.WindowCaption;
  SunriseText = state.SunriseText;
  SunsetText = state.SunsetText;
  DstActive = state.DstActive;
  MoonPhaseTable = state.MoonPhaseTable;
}

void ResetYearTables() {
  YearDays.fill({});
  FixedTexts.fill({});
  YearTexts.fill({});
  MoveableList.clear();
  SelDay = SelMonth = SelYear = SelIndex = 0;
  TodayDay = TodayMonth = TodayYear = TodayIndex = 0;
  LeapYear = 0;
  DstBeginIndex = DstEndIndex = 0;
  MonthFirstIndex = MonthDays = 0;
  MonthCaption.clear();
  WindowCaption.clear();
  SunriseText.clear();
  SunsetText.clear();
  DstActive = 0;
  MoonPhaseTable.fill(0);
}
