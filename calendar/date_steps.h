// The calendar's span of years and the steps the window takes through it: by a day or a
// week from the selected date, and by a month or a year to the 1st of a month. A step
// that would leave the span gives no date, so every caller stops at the same ends.
#pragma once

#include <optional>

#include "day_index.h"

inline constexpr int FirstCalendarYear = 1583;  // the first whole Gregorian year
inline constexpr int LastCalendarYear = 9999;   // the last year with four digits

constexpr bool IsCalendarYear(int year) {
  return year >= FirstCalendarYear && year <= LastCalendarYear;
}

struct CalendarDate {
  int Day = 0, Month = 0, Year = 0;
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// The date days after the given one (before it for a negative count): the arrow keys step
// one day or one week (7), across months and years alike.
constexpr std::optional<CalendarDate> DateAfterDays(const CalendarDate& from, int days) {
  CalendarDate to;
  CivilFromDays(DaysFromCivil(from.Year, from.Month, from.Day) + days, to.Year, to.Month, to.Day);
  if (!IsCalendarYear(to.Year)) return std::nullopt;
  return to;
}

// The 1st of the month months after the given date's month (before it when negative).
constexpr std::optional<CalendarDate> MonthStartAfterMonths(const CalendarDate& from,
                                                            int months) {
  const int count = from.Year * 12 + (from.Month - 1) + months;  // months since year 0
  const CalendarDate to{1, count % 12 + 1, count / 12};
  if (count < 0 || !IsCalendarYear(to.Year)) return std::nullopt;
  return to;
}

// The 1st of the given date's month years later (earlier when negative).
constexpr std::optional<CalendarDate> MonthStartAfterYears(const CalendarDate& from, int years) {
  return MonthStartAfterMonths(from, 12 * years);
}

static_assert(*DateAfterDays({28, 2, 2000}, 1) == CalendarDate{29, 2, 2000}, "2000 is leap");
static_assert(*DateAfterDays({31, 12, 1999}, 7) == CalendarDate{7, 1, 2000});
static_assert(!DateAfterDays({31, 12, LastCalendarYear}, 1), "no day after the last");
static_assert(!DateAfterDays({1, 1, FirstCalendarYear}, -1), "no day before the first");
static_assert(*MonthStartAfterMonths({15, 12, 1999}, 1) == CalendarDate{1, 1, 2000});
static_assert(*MonthStartAfterMonths({15, 1, 2000}, -1) == CalendarDate{1, 12, 1999});
static_assert(!MonthStartAfterMonths({1, 12, LastCalendarYear}, 1), "no month after the last");
static_assert(!MonthStartAfterYears({1, 6, FirstCalendarYear}, -1), "no year before the first");
