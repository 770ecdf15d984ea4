/*
 * Tests the calendar's year tables: conversions between civil dates and day counts, a day index
 * from 1 to 366 that always keeps slot 60 for 29 February, leap years, and new-year weekdays
 * numbered 1 (Sunday) to 7 (Saturday). The fixture cases then call SelectDate, which fills the
 * global Selection for a year, month and day: weekdays, holidays, the daylight-saving range and
 * the captions. SelectDate rebuilds only the tables the change needs, so the tests check that too.
 * The YearTables fixture resets the engine before and after each case, so changes to Settings and
 * Selection do not carry over.
 */
#include "year_tables.h"

#include <gtest/gtest.h>

#include "engine.h"

namespace {

class YearTables : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngine(); }
  void TearDown() override { ResetEngine(); }
};

TEST(CivilFromDays, InvertsDaysFromCivilOverTheWholeRange) {
  // expected starts at the count for 1 January 1583 and rises by one per civil day, so the loop
  // checks both that days are consecutive and that CivilFromDays inverts DaysFromCivil up to 9999.
  long expected = DaysFromCivil(1583, 1, 1);
  for (int year = 1583; year <= 9999; ++year) {
    for (int month = 1; month <= 12; ++month) {
      // February comes from the leap rule rather than MonthLength, because the day-index test
      // below needs the table's February to admit a 29th.
      const int days = month == 2 ? (IsLeapYear(year) ? 29 : 28) : MonthLength[month];
      for (int day = 1; day <= days; ++day) {
        ASSERT_EQ(DaysFromCivil(year, month, day), expected) << day << "/" << month << "/" << year;
        int y = 0, m = 0, d = 0;
        CivilFromDays(expected, y, m, d);
        ASSERT_EQ(y, year);
        ASSERT_EQ(m, month);
        ASSERT_EQ(d, day);
        ++expected;
      }
    }
  }
}

TEST(DayIndex, ConversionsBothWays) {
  struct Row {
    int day, month, index;
  };
  // The layout is the same every year: 30 April is 31 + 29 + 31 + 30 = 121 even in a common year.
  const Row rows[] = {{1, 1, 1},   {31, 1, 31},  {1, 2, 32},   {29, 2, 60},
                      {1, 3, 61},  {30, 4, 121}, {1, 5, 122},  {31, 12, 366}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.day) + "/" + std::to_string(row.month));
    EXPECT_EQ(DayIndexOf(row.day, row.month), row.index);
    int day = 0, month = 0;
    DateOfDayIndex(row.index, day, month);
    EXPECT_EQ(day, row.day);
    EXPECT_EQ(month, row.month);
  }
  // A day past the end of its month lands on the next month's index.
  EXPECT_EQ(DayIndexOf(31, 4), 122);
  // Every index round-trips.
  for (int k = 1; k <= 366; ++k) {
    int day = 0, month = 0;
    DateOfDayIndex(k, day, month);
    ASSERT_EQ(DayIndexOf(day, month), k);
    ASSERT_GE(day, 1);
    ASSERT_LE(day, MonthLength[month]);
  }
}

TEST(DayIndex, LeapYearsAndWeekdaysAgreeWithADayCount) {
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2400));
  EXPECT_FALSE(IsLeapYear(1999));
  EXPECT_TRUE(IsLeapYear(2004));
  // Each new year's weekday follows the last by the length of the year between them.
  for (int year = 1583; year < 9999; ++year) {
    const int shift = IsLeapYear(year) ? 2 : 1;
    // Subtracting 1 maps weekdays 1 to 7 onto 0 to 6 for the modulo. For example, 1999 starts on a
    // Friday (6) and is common, so (6 - 1 + 1) % 7 + 1 = 7, a Saturday, for 2000.
    ASSERT_EQ(WeekdayOfNewYear(year + 1), (WeekdayOfNewYear(year) - 1 + shift) % 7 + 1) << year;
  }
  EXPECT_EQ(WeekdayOfNewYear(1583), 7);  // 1 January 1583 was a Saturday
}

TEST_F(YearTables, WeekdaysOfACommonAndALeapYear) {
  SelectDate(1, 2, 1999);
  EXPECT_EQ(Selection.LeapYear, 0);
  EXPECT_EQ(Selection.YearDays[1].Weekday, 6);
  EXPECT_EQ(Selection.YearDays[59].Weekday, 1);  // 28 February, a Sunday
  EXPECT_EQ(Selection.YearDays[61].Weekday, 2);  // 1 March follows it directly
  EXPECT_EQ(Selection.MonthDays, 28);
  EXPECT_EQ(Selection.MonthCaption, "February 1999");

  SelectDate(1, 2, 2000);
  EXPECT_EQ(Selection.LeapYear, 1);
  EXPECT_EQ(Selection.YearDays[1].Weekday, 7);
  // In leap 2000, slot 60 is a real day, 29 February, which falls on a Tuesday (3).
  EXPECT_EQ(Selection.YearDays[60].Weekday, 3);
  EXPECT_EQ(Selection.YearDays[61].Weekday, 4);
  EXPECT_EQ(Selection.MonthDays, 29);
  EXPECT_EQ(Selection.MonthCaption, "February 2000");
}

TEST_F(YearTables, EverySundayIsAHolidayAndNothingElse) {
  SelectDate(1, 1, 2023);
  for (int k = 1; k <= 366; ++k) {
    if (k == 60) continue;  // no day in 2023
    ASSERT_EQ(Selection.YearDays[k].Holiday, Selection.YearDays[k].Weekday == 1 ? 1 : 0) << k;
  }
}

TEST_F(YearTables, NthWeekday) {
  struct Row {
    int year, ordinal, weekday, month, index;
    const char* name;
  };
  // The fields are year, ordinal, weekday, month and index, with weekday 1 meaning Sunday. Ordinal
  // 5 means the last such weekday: February 2009 has no fifth Sunday, so it gives the 22nd, index
  // 31 + 22 = 53.
  const Row rows[] = {
      {2004, 5, 1, 2, 60, "last Sunday of February 2004 is the 29th"},
      {2009, 5, 1, 2, 53, "last Sunday of February 2009 steps back to the 22nd"},
      {1999, 5, 1, 3, 88, "last Sunday of March 1999"},
      {1999, 5, 1, 10, 305, "last Sunday of October 1999"},
      {1999, 1, 6, 1, 1, "first Friday of January 1999 is the 1st"},
      {1999, 4, 5, 11, 330, "4th Thursday of November 1999 (Thanksgiving, 25th)"},
      {1999, 5, 2, 5, 152, "last Monday of May 1999 (31st)"},
      {2000, 5, 2, 5, 150, "last Monday of May 2000 (29th)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SelectDate(1, 1, row.year);
    EXPECT_EQ(NthWeekday(row.ordinal, row.weekday, row.month), row.index);
  }
}

TEST_F(YearTables, DaylightSavingRange) {
  // The rules mean the last Sunday of March through the last Sunday of October. The begin day,
  // index 88 (31 + 29 + 28), is active. The end day, index 305 (31 October), is not.
  Settings.DSTBegin = {5, 1, 3, 0, ""};
  Settings.DSTEnd = {5, 1, 10, 0, ""};
  struct Row {
    int day, month, active;
  };
  const Row rows[] = {{27, 3, 0}, {28, 3, 1}, {15, 7, 1}, {30, 10, 1}, {31, 10, 0}, {1, 1, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.day) + "/" + std::to_string(row.month));
    SelectDate(row.day, row.month, 1999);
    EXPECT_EQ(Selection.DstBeginIndex, 88);
    EXPECT_EQ(Selection.DstEndIndex, 305);
    EXPECT_EQ(Selection.DstActive, row.active);
  }
}

TEST_F(YearTables, NoDaylightSavingWithoutBothRulesOrWithSouthernRules) {
  Settings.DSTBegin = {5, 1, 3, 0, ""};
  SelectDate(15, 7, 1999);
  // With only a begin rule, both indexes stay 0.
  EXPECT_EQ(Selection.DstBeginIndex, 0);
  EXPECT_EQ(Selection.DstEndIndex, 0);
  EXPECT_EQ(Selection.DstActive, 0);

  // A begin rule in October and an end rule in March give no day with daylight saving.
  ResetEngine();
  // When the begin rule falls after the end rule in the year, no sampled day is active.
  Settings.DSTBegin = {1, 1, 10, 0, ""};
  Settings.DSTEnd = {5, 1, 3, 0, ""};
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= 28; day += 3) {
      SelectDate(day, month, 2001);
      ASSERT_EQ(Selection.DstActive, 0) << day << "/" << month;
    }
  }
}

TEST_F(YearTables, WindowCaption) {
  SelectDate(21, 8, 1999);
  EXPECT_EQ(Selection.WindowCaption, "Almaquin - Saturday 21 August 1999");
  // The index counts a slot for 29 February even in 1999: January to July hold 213 slots, so 1
  // August is 214 and the 21st is 234.
  EXPECT_EQ(Selection.SelIndex, 234);
  EXPECT_EQ(Selection.MonthFirstIndex, 214);
  SelectDate(1, 1, 1583);
  EXPECT_EQ(Selection.WindowCaption, "Almaquin - Saturday 1 January 1583");
  SelectDate(31, 12, 9999);
  EXPECT_EQ(Selection.WindowCaption, "Almaquin - Friday 31 December 9999");
}

// Marks left in the tables show which steps a selection ran.
TEST_F(YearTables, SelectDateDoesOnlyAsMuchAsTheChangeNeeds) {
  // The expectations below show that YearTexts is rebuilt only on a change of year, and
  // MoonPhaseTable on a change of month or year.
  SelectDate(10, 5, 2001);
  Selection.YearTexts[200] = "mark,";
  Selection.MoonPhaseTable[3] = 99;

  SelectDate(20, 5, 2001);  // another day: only the day
  EXPECT_EQ(Selection.MoonPhaseTable[3], 99);
  EXPECT_EQ(Selection.YearTexts[200], "mark,");
  EXPECT_EQ(Selection.SelIndex, DayIndexOf(20, 5));

  SelectDate(2, 6, 2001);  // another month: the month and the day
  EXPECT_NE(Selection.MoonPhaseTable[3], 99);
  EXPECT_EQ(Selection.YearTexts[200], "mark,");
  EXPECT_EQ(Selection.MonthCaption, "June 2001");

  Selection.MoonPhaseTable[3] = 99;
  SelectDate(2, 6, 2002);  // same month of another year: everything
  EXPECT_NE(Selection.MoonPhaseTable[3], 99);
  EXPECT_EQ(Selection.YearTexts[200], "");
  EXPECT_EQ(Selection.MonthCaption, "June 2002");
  EXPECT_EQ(Selection.WindowCaption, "Almaquin - Sunday 2 June 2002");
}

TEST(CompareMRec, MonthThenOrdinalThenWeekday) {
  // The fields are ordinal, weekday and month, in the same order as the daylight-saving rules.
  // Month is compared first: a has month 5 and {5, 7, 6} has month 6, so a comes first.
  const MRec a{1, 2, 5, 0, "a"};
  EXPECT_EQ(CompareMRec(a, a), 0);
  EXPECT_EQ(CompareMRec(a, {1, 2, 5, 1, "other"}), 0);  // name and flag take no part
  EXPECT_EQ(CompareMRec(a, {5, 7, 6, 0, ""}), -1);
  EXPECT_EQ(CompareMRec({5, 7, 6, 0, ""}, a), 1);
  EXPECT_EQ(CompareMRec(a, {2, 1, 5, 0, ""}), -1);
  EXPECT_EQ(CompareMRec(a, {1, 1, 5, 0, ""}), 1);
}

}  // namespace
