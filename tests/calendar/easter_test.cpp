/*
 * Tests Easter and the days fixed by their distance from Easter. EasterDate is checked against
 * worked years and against an independent computus for every year from 1583 to 9999, and
 * DayIndexAfter is checked stepping across the end of February. The tests also show how the engine
 * writes Easter rows, moveable days and fixed days into the year's per-day texts and red-day
 * flags. Rows are numbered 0 to 11 in the order of OffsetsFromEaster and EasterTexts, and bit i of
 * Settings.EasterRec and Settings.EasterHol selects row i. The EngineYear fixture resets the
 * engine's global state before and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine.h"
#include "temp_folder.h"

namespace {

// Day and month only; the year is passed alongside.
struct Date {
  int Day;
  int Month;
};

// The anonymous Gregorian computus (Meeus, Jones, Butcher): a different derivation from
// Gauss's, with no exceptions to fold in.
Date AnonymousGregorianEaster(int year) {
  // Worked through for 2000: a=5, b=20, c=0, d=5, e=0, f=1, g=6, h=29, i=0, k=0, l=3, m=0, n=146,
  // so the day is 146%31+1=23 and the month is 146/31=4, giving 23 April.
  const int a = year % 19, b = year / 100, c = year % 100;
  const int d = b / 4, e = b % 4, f = (b + 8) / 25, g = (b - f + 1) / 3;
  const int h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4;
  const int l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int n = h + l - 7 * m + 114;
  return {n % 31 + 1, n / 31};
}

// Steps one calendar day at a time, with February as long as the year makes it.
Date WalkDays(int year, Date from, int offset) {
  // MonthLength is indexed by month number. Offsets from Easter here reach back no further than
  // February and on no further than June, so the month stays within 1 to 12.
  auto length = [year](int month) {
    if (month == 2) return IsLeapYear(year) ? 29 : 28;
    return MonthLength[month];
  };
  Date date = from;
  for (; offset > 0; --offset) {
    // Past the month's last day, the walk moves to the 1st of the next month.
    if (++date.Day > length(date.Month)) date = {1, date.Month + 1};
  }
  for (; offset < 0; ++offset) {
    // Before the 1st, the walk moves to the last day of the previous month, using that month's
    // length.
    if (--date.Day < 1) date = {length(date.Month - 1), date.Month - 1};
  }
  return date;
}

// Distance in days from Easter for each row, for example -47 for Mardi Gras, 0 for Easter and 60
// for Corpus Christi.
constexpr int OffsetsFromEaster[12] = {-47, -46, -7, -3, -2, -1, 0, 1, 39, 49, 50, 60};
// clang-format off
const char* const EasterTexts[12] = {
    "\"Mardi Gras\",",    "\"Ash Wednesday\",", "\"Palm Sunday\",",
    "\"Holy Thursday\",", "\"Good Friday\",",   "\"Holy Saturday\",",
    "\"Easter\",",        "\"Easter Monday\",", "\"Ascension\",",
    "\"Whit Sunday (Pentecost)\",",
    "\"Whit Monday\",",
    "\"Corpus Christi\","};
// clang-format on

class EngineYear : public ::testing::Test {
 protected:
  // Settings, Selection, MoveableList and FixedTexts are globals, so each test starts from
  // ResetEngine.
  void SetUp() override {
    ResetEngine();
    ExeDir = folder_.Dir();  // any notes file the year change touches stays in here
  }
  void TearDown() override { ResetEngine(); }

  // Temporary folder that lives as long as the test; ExeDir points into it.
  TempFolder folder_;
};

}  // namespace

// The rows include the earliest possible Easter (22 March) and the latest (25 April), as well as
// the first and last years of the range.
TEST(EasterDate, WorkedExamples) {
  struct Row {
    const char* name;
    int year;
    Date easter;
  } const rows[] = {
      {"1999", 1999, {4, 4}},
      {"2000", 2000, {23, 4}},
      {"earliest 1818", 1818, {22, 3}},
      {"earliest 2285", 2285, {22, 3}},
      {"latest 1943", 1943, {25, 4}},
      {"latest 2038", 2038, {25, 4}},
      {"d = 29 case 1981", 1981, {19, 4}},
      {"d = 29 case 2076", 2076, {19, 4}},
      {"d = 28, a > 10 case 1954", 1954, {18, 4}},
      {"d = 28, a > 10 case 2049", 2049, {18, 4}},
      {"first year 1583", 1583, {10, 4}},
      {"last year 9999", 9999, {28, 3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const EasterDay easter = EasterDate(row.year);
    EXPECT_EQ(easter.Day, row.easter.Day);
    EXPECT_EQ(easter.Month, row.easter.Month);
  }
}

// ASSERT stops at the first year that differs instead of reporting thousands of failures.
TEST(EasterDate, AgreesWithTheAnonymousComputusInEveryYear) {
  for (int year = 1583; year <= 9999; ++year) {
    const EasterDay easter = EasterDate(year);
    const Date expected = AnonymousGregorianEaster(year);
    ASSERT_EQ(easter.Day, expected.Day) << year;
    ASSERT_EQ(easter.Month, expected.Month) << year;
  }
}

// Indexes treat February as having 29 days: 59 is 28 February, 60 is 29 February and 61 is 1
// March. In a common year index 60 is skipped, so 82-47 gives 35 in a leap year but 34 in a common
// one.
TEST(DayIndexAfter, CrossesTheEndOfFebruary) {
  struct Row {
    const char* name;
    int k, offset, leapYear, expected;
  } const rows[] = {
      {"1 March back one day, common year", 61, -1, 0, 59},
      {"1 March back one day, leap year", 61, -1, 1, 60},
      {"28 February on one day, common year", 59, 1, 0, 61},
      {"28 February on one day, leap year", 59, 1, 1, 60},
      {"29 February on one day", 60, 1, 1, 61},
      {"22 March back 47 days, common year", 82, -47, 0, 34},
      {"22 March back 47 days, leap year", 82, -47, 1, 35},
      {"25 April on 60 days", 116, 60, 0, 176},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DayIndexAfter(row.k, row.offset, row.leapYear), row.expected);
  }
}

TEST_F(EngineYear, EasterDaysLandOnTheirDatesInEveryYear) {
  // 4095 sets all twelve bits, so every row's name is written.
  Settings.EasterRec = 4095;
  for (int year = 1583; year <= 9999; ++year) {
    Selection.SelYear = year;
    Selection.LeapYear = IsLeapYear(year) ? 1 : 0;
    // Cleared for each year, so the exact comparison sees only what ApplyEasterDays writes for
    // that year.
    for (std::string& text : Selection.YearTexts) text.clear();
    ApplyEasterDays();
    const Date easter = AnonymousGregorianEaster(year);
    for (int i = 0; i < 12; ++i) {
      // The expected index comes from walking calendar days from the independent Easter date, not
      // from DayIndexAfter.
      const Date date = WalkDays(year, easter, OffsetsFromEaster[i]);
      ASSERT_EQ(Selection.YearTexts[DayIndexOf(date.Day, date.Month)], EasterTexts[i])
          << year << " row " << i << " on " << date.Day << "/" << date.Month;
    }
  }
}

TEST_F(EngineYear, EasterRelatedDayIndexesOf1999And2000) {
  Settings.EasterRec = 4095;
  SelectDate(1, 1, 1999);
  // Easter 1999 is 4 April, index 95. Mardi Gras 47 days earlier is 16 February, index 47 rather
  // than 48, because 1999 is a common year and index 60 is skipped.
  const int days1999[12] = {47, 48, 88, 92, 93, 94, 95, 96, 134, 144, 145, 155};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(EasterTexts[i]);
    EXPECT_EQ(Selection.YearTexts[days1999[i]], EasterTexts[i]);
  }
  // Easter 2000 is 23 April, index 114. In a leap year nothing is skipped, so Mardi Gras is
  // 114-47=67, Ascension is 114+39=153 and Corpus Christi is 114+60=174.
  SelectDate(1, 1, 2000);
  EXPECT_EQ(Selection.YearTexts[67], "\"Mardi Gras\",");
  EXPECT_EQ(Selection.YearTexts[153], "\"Ascension\",");
  EXPECT_EQ(Selection.YearTexts[174], "\"Corpus Christi\",");
  EXPECT_EQ(Selection.YearTexts[95], "") << "nothing of 1999 survives the year change";
}

TEST_F(EngineYear, MasksAreReadBitByBit) {
  // 1999: Mardi Gras .. Corpus Christi, in row order.
  const int days[12] = {47, 48, 88, 92, 93, 94, 95, 96, 134, 144, 145, 155};
  // Palm Sunday, Easter and Whit Sunday (rows 2, 6 and 9) fall on Sundays, so they are red
  // whatever the holiday mask says.
  constexpr int Sundays = (1 << 2) | (1 << 6) | (1 << 9);
  struct Row {
    const char* name;
    // easterRec chooses the rows whose names are written and easterHol the rows made red;
    // shownRows and redRows are the expected results.
    int easterRec, easterHol;
    int shownRows, redRows;
  } const rows[] = {
      {"base configuration: all shown, only the Sundays red", 4095, 0, 4095, Sundays},
      {"Easter's holiday bit alone changes nothing", 0, 1 << 6, 0, Sundays},
      {"Good Friday red without its name", 0, 1 << 4, 0, Sundays | (1 << 4)},
      {"every holiday bit", 0, 4095, 0, 4095},
      {"bits above 11 are ignored", 4096 | 8192, 4096, 0, Sundays},
      {"some shown, others red", (1 << 0) | (1 << 11), (1 << 1) | (1 << 7), (1 << 0) | (1 << 11),
       Sundays | (1 << 1) | (1 << 7)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row sets the global settings afresh, so the engine is reset and ExeDir pointed at the
    // folder again.
    ResetEngine();
    ExeDir = folder_.Dir();
    Settings.EasterRec = row.easterRec;
    Settings.EasterHol = row.easterHol;
    SelectDate(4, 4, 1999);
    for (int i = 0; i < 12; ++i) {
      SCOPED_TRACE(EasterTexts[i]);
      const bool shown = ((row.shownRows >> i) & 1) != 0;
      EXPECT_EQ(Selection.YearTexts[days[i]], shown ? EasterTexts[i] : "");
      EXPECT_EQ(IsRedDay(days[i]), ((row.redRows >> i) & 1) != 0);
    }
    // Counts red days that are not Sundays (Weekday 1) over all 366 indexes. This must equal the
    // holiday bits set on weekday rows: for "every holiday bit" that is 9, so the masks add no red
    // day anywhere else.
    int otherRedDays = 0;
    for (int k = 1; k <= 366; ++k) {
      if (Selection.YearDays[k].Weekday != 1 && IsRedDay(k)) ++otherRedDays;
    }
    EXPECT_EQ(otherRedDays, __builtin_popcount(row.redRows & ~Sundays));
  }
}

TEST_F(EngineYear, MemorialDayIsTheLastMondayOfMay) {
  // As the rows in the next test read it, the fields are which occurrence (5 for the last),
  // weekday (1 is Sunday, 2 is Monday), month, holiday flag and text.
  MoveableList = {MRec{5, 2, 5, 1, "\"Memorial Day\""}};
  struct Row {
    int year, k;
  } const rows[] = {{1999, 152}, {2000, 150}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.year);
    SelectDate(1, 5, row.year);
    EXPECT_EQ(Selection.YearTexts[row.k], "\"Memorial Day\",");
    EXPECT_TRUE(IsRedDay(row.k));
    EXPECT_EQ(DayNameList(row.k), std::vector<std::string>{"Memorial Day"});
    EXPECT_FALSE(IsRedDay(row.k - 7)) << "a week earlier is an ordinary Monday";
  }
}

TEST_F(EngineYear, OneDayListsEasterThenMoveablesInListOrderThenFixed) {
  // February 1999 has four Sundays: the 4th and the last are both 28 February (59).
  // 4 April 1999 is both Easter and the 1st Sunday of April (95).
  Settings.EasterRec = 4095;
  // The two February rows both land on 28 February 1999 (index 59); FirstOfApril lands with Easter
  // on index 95.
  MoveableList = {MRec{4, 1, 2, 0, "Fourth"}, MRec{5, 1, 2, 1, "\"Last Sunday\",Extra"},
                  MRec{1, 1, 4, 0, "FirstOfApril"}, MRec{2, 4, 4, 1, ""}};
  FixedTexts[59] = "\"Fixed day\"";
  FixedTexts[95] = "Fixed";
  SelectDate(28, 2, 1999);

  // YearTexts holds only the moveable texts, in list order, each followed by a comma; DayNameList
  // adds the fixed text last and strips the quotes.
  EXPECT_EQ(Selection.YearTexts[59], "Fourth,\"Last Sunday\",Extra,");
  EXPECT_EQ(DayNameList(59),
            (std::vector<std::string>{"Fourth", "Last Sunday", "Extra", "Fixed day"}));
  EXPECT_EQ(DayNameList(95), (std::vector<std::string>{"Easter", "FirstOfApril", "Fixed"}));
  // A holiday flag with no name: 2nd Wednesday of April 1999 is the 14th (105).
  EXPECT_EQ(Selection.YearTexts[105], ",");
  EXPECT_EQ(DayNameList(105), std::vector<std::string>{""});
  EXPECT_TRUE(IsRedDay(105));
}

TEST(DayNameList, JoinsTheYearTextAndTheFixedText) {
  struct Row {
    const char* name;
    const char* yearText;
    const char* fixedText;
    std::vector<std::string> items;
  } const rows[] = {
      {"Easter alone", "\"Easter\",", "", {"Easter"}},
      {"quoted fixed name keeps its blanks", "", "\"New Year's Day\"", {"New Year's Day"}},
      {"moveable then fixed", "\"Memorial Day\",", "Christmas", {"Memorial Day", "Christmas"}},
      {"unquoted name falls apart", "Memorial Day,", "", {"Memorial", "Day"}},
      {"nothing on the day", "", "", {}},
  };
  // Index 200 is an arbitrary day. A quoted name keeps its blanks, while an unquoted one is split
  // at the blank.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ResetEngine();
    Selection.YearTexts[200] = row.yearText;
    FixedTexts[200] = row.fixedText;
    EXPECT_EQ(DayNameList(200), row.items);
  }
  // This test has no fixture, so it resets the globals itself on leaving.
  ResetEngine();
}

TEST_F(EngineYear, FixedHolidayWithoutTextIsRedAndNameless) {
  // The flag is set before SelectDate, which leaves it in place. Index 186 is 31+29+31+30+31+30+4,
  // and 187, the next day, is not red.
  Selection.YearDays[186].FixedHoliday = 1;  // 4 July
  SelectDate(4, 7, 2001);          // a Wednesday
  EXPECT_TRUE(IsRedDay(186));
  EXPECT_TRUE(DayNameList(186).empty());
  EXPECT_FALSE(IsRedDay(187));
}
