/*
 * Tests Julian day conversion and the lunar phases. Civil dates are converted to Julian Day
 * Numbers and back over every day from 1583 to 9999. ComputeMoonPhases writes a phase code for
 * each day into Selection.MoonPhaseTable: even codes mark the day of a principal phase (0 new, 2
 * first quarter, 4 full, 6 last quarter) and odd codes the stages between. The instants from
 * PrincipalPhasesOfMonth are pinned to stored values and held against published times, and
 * FindLunation's bracketing is checked. The last test drives the global engine through SelectDate,
 * resetting it before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "engine.h"
#include "temp_folder.h"

namespace {

// MoonPhaseTable is indexed from 1 by day of the month, so the copy starts at element 1 and takes
// one entry per day.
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
  // A Julian Day Number is the integer at noon UT of the day: 1 January 2000 is 2451545.
  EXPECT_EQ(CivilToJdn(2000, 1, 1), 2451545);
}

// A Julian Date starts its day at noon, so a civil UT day runs from JDN-0.5 up to JDN+0.5.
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
        // DaysFromCivil counts from 1 January 1970 (JDN 2440588), so the two day numbers must
        // agree exactly.
        ASSERT_EQ(jdn, DaysFromCivil(year, month, day) + 2440588)
            << day << "/" << month << "/" << year;
        // jdn-0.5 is the midnight that opens the day and jdn+0.4999 is just before the next, so
        // both ends fall on the same civil date.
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
  // Expected: last quarter on the 4th, new moon on the 11th, first quarter on the 19th and full
  // moon on the 26th.
  const std::vector<int> table = TableOf(1999, 8, 31);
  std::vector<std::pair<int, int>> principal;  // day, code
  for (int day = 1; day <= 31; ++day) {
    if (IsPrincipal(table[day - 1])) principal.emplace_back(day, table[day - 1]);
  }
  EXPECT_EQ(principal, (std::vector<std::pair<int, int>>{{4, 6}, {11, 0}, {19, 2}, {26, 4}}));
}

// The instants of the phase series, pinned: every principal phase of the months the
// calendar's worked months (January and February 1999, August 1999, January 2000) and of
// months spread over the whole range, where the time terms grow. A coefficient of the
// series changed in its third decimal moves some of these instants by more than a minute;
// the tolerance is far below that and far above the rounding of the pinned values.
struct PinnedPhase {
  // Year, Month and Day are the UT civil day that holds Instant.
  int Year, Month, Day, Code;
  double Instant;  // Julian Date as the series gives it, taken as Universal Time
};

TEST(MoonPhases, InstantsOfTheSeriesArePinned) {
  constexpr double ToleranceSeconds = 0.2;
  // clang-format off
  const std::vector<std::pair<int, int>> months = {
      {1583, 1}, {1700, 6}, {1899, 12}, {1999, 1}, {1999, 2}, {1999, 8}, {2000, 1},
      {2024, 4}, {3000, 3}, {5000, 9}, {7500, 11}, {9999, 12}};
  const PinnedPhase pinned[] = {
      {1583, 1, 1, 2, 2299238.983768},   // 11:36 UT
      {1583, 1, 8, 4, 2299245.753816},   // 06:05
      {1583, 1, 15, 6, 2299253.384044},  // 21:13
      {1583, 1, 23, 0, 2299261.350638},  // 20:24
      {1583, 1, 30, 2, 2299268.315051},  // 19:33
      {1700, 6, 1, 4, 2342124.202855},   // 16:52
      {1700, 6, 9, 6, 2342132.298712},   // 19:10
      {1700, 6, 17, 0, 2342139.597460},  // 02:20
      {1700, 6, 23, 2, 2342146.232474},  // 17:34
      {1899, 12, 3, 0, 2414991.534493},  // 00:49
      {1899, 12, 9, 2, 2414998.376722},  // 21:02
      {1899, 12, 17, 4, 2415005.560240}, // 01:26
      {1899, 12, 25, 6, 2415013.665245}, // 03:57
      {1999, 1, 2, 4, 2451180.616469},   // 02:47
      {1999, 1, 9, 6, 2451188.099478},   // 14:23
      {1999, 1, 17, 0, 2451196.160576},  // 15:51
      {1999, 1, 24, 2, 2451203.303326},  // 19:16
      {1999, 1, 31, 4, 2451210.169932},  // 16:04
      {1999, 2, 8, 6, 2451218.000327},   // 12:00
      {1999, 2, 16, 0, 2451225.780931},  // 06:44
      {1999, 2, 23, 2, 2451232.614362},  // 02:44
      {1999, 8, 4, 6, 2451395.227779},   // 17:28
      {1999, 8, 11, 0, 2451401.968290},  // 11:14
      {1999, 8, 19, 2, 2451409.574956},  // 01:47
      {1999, 8, 26, 4, 2451417.489897},  // 23:45
      {2000, 1, 6, 0, 2451550.262508},   // 18:18
      {2000, 1, 14, 2, 2451558.065741},  // 13:34
      {2000, 1, 21, 4, 2451564.693003},  // 04:37
      {2000, 1, 28, 6, 2451571.832433},  // 07:58
      {2024, 4, 2, 6, 2460402.636003},   // 03:15
      {2024, 4, 8, 0, 2460409.269316},   // 18:27
      {2024, 4, 15, 2, 2460416.301725},  // 19:14
      {2024, 4, 23, 4, 2460424.491160},  // 23:47
      {3000, 3, 5, 2, 2816851.259542},   // 18:13
      {3000, 3, 12, 4, 2816858.001691},  // 12:02
      {3000, 3, 20, 6, 2816865.662900},  // 03:54
      {3000, 3, 28, 0, 2816873.579904},  // 01:55
      {5000, 9, 4, 0, 3547518.692387},   // 04:37
      {5000, 9, 11, 2, 3547525.815293},  // 07:34
      {5000, 9, 19, 4, 3547533.950031},  // 10:48
      {5000, 9, 26, 6, 3547541.372617},  // 20:56
      {7500, 11, 4, 6, 4460686.124880},  // 14:59
      {7500, 11, 12, 0, 4460693.886030}, // 09:15
      {7500, 11, 19, 2, 4460700.735480}, // 05:39
      {7500, 11, 26, 4, 4460707.816672}, // 07:36
      {9999, 12, 2, 0, 5373454.821972},  // 07:43
      {9999, 12, 10, 2, 5373462.844604}, // 08:16
      {9999, 12, 17, 4, 5373469.562808}, // 01:30
      {9999, 12, 23, 6, 5373476.339060}, // 20:08
      {9999, 12, 31, 0, 5373484.474749}, // 23:23
  };
  // clang-format on
  std::vector<PinnedPhase> found;
  // Phases are collected month by month in the order PrincipalPhasesOfMonth returns them, which
  // must match the order of the pinned list.
  for (const auto& [year, month] : months)
    for (const PrincipalPhase& phase : PrincipalPhasesOfMonth(year, month)) {
      const CivilDate day = JdToCivil(phase.Instant);
      found.push_back({day.Year, day.Month, day.Day, phase.Code, phase.Instant});
    }
  // The counts must match before the comparison, so that index i of both lists refers to the same
  // phase.
  ASSERT_EQ(found.size(), std::size(pinned));
  double worstSeconds = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const PinnedPhase& want = pinned[i];
    const PinnedPhase& got = found[i];
    SCOPED_TRACE(::testing::Message() << "code " << want.Code << " on " << want.Day << "/"
                                      << want.Month << "/" << want.Year);
    EXPECT_EQ((CivilDate{got.Year, got.Month, got.Day}),
              (CivilDate{want.Year, want.Month, want.Day}));
    EXPECT_EQ(got.Code, want.Code);
    // A day is 86400 seconds, so the 0.2 s tolerance is about 2.3e-6 of a day.
    const double seconds = (got.Instant - want.Instant) * 86400;
    worstSeconds = std::max(worstSeconds, std::fabs(seconds));
    EXPECT_LT(std::fabs(seconds), ToleranceSeconds) << seconds << " s from the pinned instant";
  }
  std::printf("worst difference from the pinned instants: %.3f s\n", worstSeconds);
}

// Published instants: U.S. Naval Observatory, Astronomical Applications Department,
// "Phases of the Moon" (Universal Time, to the minute). The series is a short one and its
// instant is Ephemeris Time taken as Universal Time (about a minute apart in 2000), so it
// is held to ten minutes of them.
TEST(MoonPhases, InstantsAgreeWithPublishedTimes) {
  constexpr double ToleranceMinutes = 10;
  struct Row {
    const char* name;
    int year, month, day, hour, minute, code;
  } const rows[] = {
      {"new moon 6 January 2000 18:14", 2000, 1, 6, 18, 14, 0},
      {"first quarter 14 January 2000 13:34", 2000, 1, 14, 13, 34, 2},
      {"full moon 21 January 2000 04:40 (eclipse)", 2000, 1, 21, 4, 40, 4},
      {"last quarter 28 January 2000 07:57", 2000, 1, 28, 7, 57, 6},
      {"new moon 11 August 1999 11:08 (eclipse)", 1999, 8, 11, 11, 8, 0},
      {"new moon 8 April 2024 18:21 (eclipse)", 2024, 4, 8, 18, 21, 0},
  };
  double worstMinutes = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // JDN-0.5 is 0h UT of the date, and the hours add their fraction of a day. For 6 January 2000
    // 18:14 that gives 2451550.259722, about 4 minutes before the series' 2451550.262508.
    const double published =
        CivilToJdn(row.year, row.month, row.day) - 0.5 + (row.hour + row.minute / 60.0) / 24;
    bool seen = false;
    for (const PrincipalPhase& phase : PrincipalPhasesOfMonth(row.year, row.month)) {
      // Only a phase of the asked code within one day of the published time is compared; seen
      // records that at least one matched.
      if (phase.Code != row.code || std::fabs(phase.Instant - published) > 1) continue;
      seen = true;
      const double minutes = (phase.Instant - published) * 1440;
      worstMinutes = std::max(worstMinutes, std::fabs(minutes));
      EXPECT_LT(std::fabs(minutes), ToleranceMinutes) << minutes << " min from the published time";
    }
    EXPECT_TRUE(seen) << "no phase of that kind within a day";
  }
  std::printf("worst difference from the published times: %.1f min\n", worstMinutes);
}

TEST(FindLunation, BracketsTheInstantWithPhasesInOrder) {
  // An integer JDN, so x is noon UT of 1 August 1999.
  const double x = CivilToJdn(1999, 8, 1);
  const auto phases = FindLunation(x);
  // The first element is the new moon that opens the lunation holding x, and the fifth is the next
  // new moon, here 11 August.
  EXPECT_LE(phases[0], x + 1) << "the lunation's new moon is at or before x, within a day";
  EXPECT_GT(phases[4], x);
  for (int i = 1; i <= 4; ++i) {
    // Successive principal phases lie about a quarter of a lunation apart, so every gap must fall
    // between 6 and 8.5 days.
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
        // Two principal days are never next to each other.
        ASSERT_GT(to - from, 1) << where() << " days " << from << " and " << to;
        // Each principal code is the previous one plus 2, wrapping from 6 to 0.
        ASSERT_EQ(table[to - 1], (table[from - 1] + 2) % 8) << where() << " day " << to;
        for (int day = from + 1; day < to; ++day) {
          // The days between two principal days hold the odd code after the earlier one, for
          // example 1 between new moon and first quarter.
          ASSERT_EQ(table[day - 1], table[from - 1] + 1) << where() << " day " << day;
        }
      }
      const int first = principalDays.front(), last = principalDays.back();
      for (int day = 1; day < first; ++day) {
        // Days before the month's first principal day hold the stage leading into it: (code+7)%8,
        // so 7 before a new moon.
        ASSERT_EQ(table[day - 1], (table[first - 1] + 7) % 8) << where() << " day " << day;
      }
      for (int day = last + 1; day <= days; ++day) {
        // No wrap is needed here, since the largest principal code is 6, giving 7.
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
  // Index 26 is 26 August 1999, the full moon.
  EXPECT_EQ(Selection.MoonPhaseTable[26], 4);
  Selection.MoonPhaseTable[26] = -1;  // a marker: only a month change may rebuild the table
  SelectDate(22, 8, 1999);
  EXPECT_EQ(Selection.MoonPhaseTable[26], -1);
  // A new month rebuilds the table: 21 January 2000 holds the full moon, code 4.
  SelectDate(22, 1, 2000);
  EXPECT_EQ(Selection.MoonPhaseTable[21], 4);
  ResetEngine();
}
