// The tables of the selected year and the selection itself: module state of the
// calendar engine, read by the main window after every SelectDate.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "date_steps.h"
#include "day_index.h"
#include "names.h"

// Every per-day table has one entry per DayIndex 0..366; entry 0 holds no day.
inline constexpr int DaySlots = 367;

struct DayRec {
  int Weekday = 0;       // 1 = Sunday .. 7 = Saturday
  int Holiday = 0;       // Sunday, or a holiday moveable or Easter-related day, this year
  int FixedHoliday = 0;  // the fixed recurrence of this day is a holiday, every year
  friend bool operator==(const DayRec&, const DayRec&) = default;
};

// A moveable recurrence (the Ordinal-th Weekday of Month), or a daylight-saving rule,
// whose Holiday and Name are then unused and whose Ordinal 0 means "no rule".
struct MRec {
  int Ordinal = 0;  // 1..4, 5 = last
  int Weekday = 0;  // 1 = Sunday .. 7 = Saturday
  int Month = 0;    // 1..12
  int Holiday = 0;  // 0 or 1
  std::string Name;  // comma text of the names
  friend bool operator==(const MRec&, const MRec&) = default;
};
using DstRule = MRec;

// Order of MoveableList: month, then ordinal, then weekday; -1, 0 or 1.
int CompareMRec(const MRec& a, const MRec& b);

extern std::array<std::string, DaySlots> FixedTexts;  // same in every year
extern std::vector<MRec> MoveableList;                // kept in CompareMRec order

// The selected date and everything derived from it, all 0 or empty when the program
// starts. SelectDate changes it; the iCalendar export, which builds other years' tables
// to read them, keeps a copy and assigns it back, so a member added here is saved and
// restored with the rest.
struct SelectionState {
  std::array<DayRec, DaySlots> YearDays{};
  std::array<std::string, DaySlots> YearTexts;              // Easter-related and moveable names
  int SelDay = 0, SelMonth = 0, SelYear = 0, SelIndex = 0;  // SelYear 0: no year built yet
  int TodayDay = 0, TodayMonth = 0, TodayYear = 0, TodayIndex = 0;  // set once at start
  int LeapYear = 0;
  int DstBeginIndex = 0, DstEndIndex = 0;  // first day with daylight saving, first without again
  int MonthFirstIndex = 0, MonthDays = 0;
  std::string MonthCaption, WindowCaption;
  std::string SunriseText, SunsetText;
  int DstActive = 0;
  // Phase code 0..7 of each day of the selected month, indexed by day 1..31 (0 unused).
  std::array<int, 32> MoonPhaseTable{};
  friend bool operator==(const SelectionState&, const SelectionState&) = default;
};
extern SelectionState Selection;

// DayIndex of the ordinal-th weekday of the month in the selected year; ordinal 5 is the
// last one. Valid only once BuildYear has laid out the weekdays of the year.
int NthWeekday(int ordinal, int weekday, int month);

// The one way to change the selected date: rebuilds only as far as the change reaches.
// Storage faults of the notes surface as FileError after the engine is left consistent
// (see day_notes.h): when the notes of the year left cannot be saved, nothing changes
// and that year stays selected; when the new year's notes file cannot be read, the
// whole date is selected, that year shown without notes, and the error thrown last.
void SelectDate(int day, int month, int year);
void BuildYear(int year);
// The part of BuildYear that touches no notes and no file: weekdays, holidays, the
// Easter-related and moveable names and the daylight-saving range of the year, which
// becomes SelYear.
void BuildYearTables(int year);
void SelectMonth(int month);
void SelectDay(int day);

inline CalendarDate SelectedDate() {
  return {Selection.SelDay, Selection.SelMonth, Selection.SelYear};
}

// A reader of other dates (the iCalendar export) saves the selection, builds their
// tables with BuildYearTables and SelectMonth, and restores it: the selection and
// DayNotes are then as before and no file was touched.
inline SelectionState SaveSelectionState() {
  return Selection;
}
inline void RestoreSelectionState(const SelectionState& state) {
  Selection = state;
}

// Back to the state of a program that has just started (for tests).
void ResetYearTables();
