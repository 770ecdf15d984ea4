#include <gtest/gtest.h>

#include <vector>

#include "engine.h"
#include "temp_folder.h"

namespace {

std::vector<int> TableOf(int year, int month, int days) {
  ComputeMoonPhases(year, month);
  return std::vector<int>(Selection.MoonPhaseTable.begin() + 1,
                          Selection.MoonPhaseTable.begin() + 1 + days);
}

bool IsPrincipal(int code) {
  return code % 2 == 0;
}

}  // namespace

TEST(CivilToJdn, FirstJanuary2000) {
  EXPECT_EQ(CivilToJdn(2000, 1, 1), 2451545);
}

TEST(JdToCivil, AnInstantBelongsToTheUniversalTimeDayThatHoldsIt) {
  struct Row {
    const char* name;
    double jd;
    CivilDate date;
  } const rows[] = {
      {"0h of 1 January 2000", 2451544.5, {2000, 1, 1}},
      {"noon of 1 January 2000", 2451545.0, {2000, 1, 1}},
      {"just before midnight", 2451545.49, {2000, 1, 1}},
      {"midnight starts 2 January", 2451545.5, {2000, 1, 2}},
      {"21:00 five hours behind Greenwich is 02:00 UT the next day",
       2451545.5 + 2.0 / 24,
       {2000, 1, 2}},
      {"29 February 2000", 2451604.0, {2000, 2, 29}},
      {"1 March 2000", 2451605.0, {2000, 3, 1}},
      {"31 December 1999 late", 2451544.49, {1999, 12, 31}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(JdToCivil(row.jd), row.date);
  }
}

TEST(JdToCivil, RoundTripsEveryDayOfTheRange) {
  // Day numbers from an independent count (days since 1970, 1 January 1970 = JDN 2440588).
  for (int year = 1583; year <= 9999; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const int days = month == 2 ? (IsLeapYear(year) ? 29 : 28) : MonthLength[month];
      for (int day = 1; day <= days; ++day) {
        const int jdn = CivilToJdn(year, month, day);
        ASSERT_EQ(jdn, DaysFromCivil(year, month, day) + 2440588)
            << day << "/" << month << "/" << year;
        ASSERT_EQ(JdToCivil(jdn - 0.5), (CivilDate{year, month, day}));
        ASSERT_EQ(JdToCivil(jdn + 0.4999), (CivilDate{year, month, day}));
      }
    }
  }
}

TEST(MoonPhases, WorkedMonths) {
  struct Row {
    const char* name;
    int year, month;
    std::vector<int> table;
  } const rows[] = {
      // clang-format off
      {"January 2000", 2000, 1,
       {7, 7, 7, 7, 7, 0, 1, 1, 1, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 4, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7}},
      {"January 1999, two full moons", 1999, 1,
       {3, 4, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7, 7, 7, 7, 7, 0, 1, 1, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 4}},
      {"February 1999, no full moon", 1999, 2,
       {5, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7, 7, 7, 7, 7, 0, 1, 1, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3}},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TableOf(row.year, row.month, static_cast<int>(row.table.size())), row.table);
  }
}

TEST(MoonPhases, August1999PrincipalDays) {
  const std::vector<int> table = TableOf(1999, 8, 31);
  std::vector<std::pair<int, int>> principal;  // day, code
  for (int day = 1; day <= 31; ++day) {
    if (IsPrincipal(table[day - 1])) principal.emplace_back(day, table[day - 1]);
  }
  EXPECT_EQ(principal, (std::vector<std::pair<int, int>>{{4, 6}, {11, 0}, {19, 2}, {26, 4}}));
}

TEST(FindLunation, BracketsTheInstantWithPhasesInOrder) {
  const double x = CivilToJdn(1999, 8, 1);
  const auto phases = FindLunation(x);
  EXPECT_LE(phases[0], x + 1) << "the lunation's new moon is at or before x, within a day";
  EXPECT_GT(phases[4], x);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_GT(phases[i] - phases[i - 1], 6.0) << i;
    EXPECT_LT(phases[i] - phases[i - 1], 8.5) << i;
  }
  // August 1999: new moon on the 11th, at 11:08 UT.
  EXPECT_EQ(JdToCivil(phases[4]), (CivilDate{1999, 8, 11}));
}

// Every month of the range: codes 0..7 only, at least three principal days, never two in
// a row, principal days in the cyclic order new, first quarter, full, last quarter, and
// every other day holding the stage that leads from one principal day to the next.
TEST(MoonPhases, EveryMonthOfTheRangeIsConsistent) {
  for (int year = 1583; year <= 9999; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const int days = month == 2 ? (IsLeapYear(year) ? 29 : 28) : MonthLength[month];
      const std::vector<int> table = TableOf(year, month, days);
      auto where = [&] { return ::testing::Message() << month << "/" << year; };
      std::vector<int> principalDays;
      for (int day = 1; day <= days; ++day) {
        const int code = table[day - 1];
        ASSERT_TRUE(code >= 0 && code <= 7) << where() << " day " << day;
        if (IsPrincipal(code)) principalDays.push_back(day);
      }
      ASSERT_GE(principalDays.size(), 3u) << where();
      for (std::size_t i = 1; i < principalDays.size(); ++i) {
        const int from = principalDays[i - 1], to = principalDays[i];
        ASSERT_GT(to - from, 1) << where() << " days " << from << " and " << to;
        ASSERT_EQ(table[to - 1], (table[from - 1] + 2) % 8) << where() << " day " << to;
        for (int day = from + 1; day < to; ++day) {
          ASSERT_EQ(table[day - 1], table[from - 1] + 1) << where() << " day " << day;
        }
      }
      const int first = principalDays.front(), last = principalDays.back();
      for (int day = 1; day < first; ++day) {
        ASSERT_EQ(table[day - 1], (table[first - 1] + 7) % 8) << where() << " day " << day;
      }
      for (int day = last + 1; day <= days; ++day) {
        ASSERT_EQ(table[day - 1], table[last - 1] + 1) << where() << " day " << day;
      }
    }
  }
}

TEST(MoonPhases, SelectMonthFillsTheTableAndADayChangeKeepsIt) {
  TempFolder folder;
  ResetEngine();
  ExeDir = folder.Dir();
  SelectDate(21, 8, 1999);
  EXPECT_EQ(Selection.MoonPhaseTable[26], 4);
  Selection.MoonPhaseTable[26] = -1;  // a marker: only a month change may rebuild the table
  SelectDate(22, 8, 1999);
  EXPECT_EQ(Selection.MoonPhaseTable[26], -1);
  SelectDate(22, 1, 2000);
  EXPECT_EQ(Selection.MoonPhaseTable[21], 4);
  ResetEngine();
}
