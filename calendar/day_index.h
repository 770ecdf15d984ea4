// Day numbering shared by every per-day table: the days of any year are numbered in
// the layout of a leap year (1 = 1 January, 60 = 29 February, 61 = 1 March,
// 366 = 31 December), so a day keeps its number in common and leap years alike.
#pragma once

#include <array>

// Index 0 holds no month.
inline constexpr std::array<int, 13> MonthStartIndex = {0,   1,   32,  61,  92,  122, 153,
                                                        183, 214, 245, 275, 306, 336};
// February counts 29 days here in every year; the true length of a month is MonthDays.
inline constexpr std::array<int, 13> MonthLength = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The day is not checked against the length of the month: 31 April gives 1 May's index.
constexpr int DayIndexOf(int day, int month) { return day + MonthStartIndex[month] - 1; }

constexpr void DateOfDayIndex(int index, int& day, int& month) {
  month = 12;
  while (month > 1 && index < MonthStartIndex[month]) --month;
  day = index - MonthStartIndex[month] + 1;
}

constexpr bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1 January 1970 to the given Gregorian date (H. Hinnant's days_from_civil).
constexpr long DaysFromCivil(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;                                          // [0, 399]
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;  // [0, 365]
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;                  // [0, 146096]
  return static_cast<long>(era) * 146097 + doe - 719468;
}

// The Gregorian date of a count of days from 1 January 1970 (H. Hinnant's
// civil_from_days), the inverse of DaysFromCivil.
constexpr void CivilFromDays(long days, int& year, int& month, int& day) {
  const long z = days + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;                                       // [0, 146096]
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
  const long mp = (5 * doy + 2) / 153;  // [0, 11], March first
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);  // [1, 31]
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);   // [1, 12]
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// 1 = Sunday .. 7 = Saturday; 1 January 1970 was a Thursday (5).
constexpr int WeekdayOf(int year, int month, int day) {
  const long days = DaysFromCivil(year, month, day);
  const long fromThursday = ((days % 7) + 7) % 7;  // [0, 6]
  return static_cast<int>((fromThursday + 4) % 7) + 1;
}

constexpr int WeekdayOfNewYear(int year) { return WeekdayOf(year, 1, 1); }

static_assert(DayIndexOf(1, 3) == 61, "1 March is 61 in every year");
static_assert(DayIndexOf(29, 2) == 60, "29 February is 60");
static_assert(DayIndexOf(31, 12) == 366, "31 December is 366");
static_assert(DaysFromCivil(2000, 3, 1) == 11017, "1 March 2000 is day 11017 after 1970");
static_assert(
    [] {
      int y = 0, m = 0, d = 0;
      CivilFromDays(11016, y, m, d);
      return y == 2000 && m == 2 && d == 29;
    }(),
    "the day before 1 March 2000 is 29 February");
static_assert(WeekdayOfNewYear(1999) == 6, "1 January 1999 was a Friday");
static_assert(WeekdayOfNewYear(2000) == 7, "1 January 2000 was a Saturday");
