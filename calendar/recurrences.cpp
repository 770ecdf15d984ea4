#include "recurrences.h"

#include <array>
#include <string_view>

#include "comma_text.h"
#include "settings.h"
#include "year_tables.h"

EasterDay EasterDate(int year) {
  // Gauss's computus for the Gregorian calendar (C. F. Gauss, "Berechnung des
  // Osterfestes", 1800, with his later correction of p). The line that lowers d folds its
  // two classical exceptions (26 April -> 19 April, and 25 April -> 18 April when a > 10)
  // into d.
  const int a = year % 19;
  const int k = year / 100;
  const int q = k / 4;
  const int p = (8 * k + 13) / 25;
  const int M = (15 + k - q - p) % 30;
  int d = (19 * a + M) % 30;  // [0, 29]
  if ((d == 28 && a > 10) || d == 29) d = d - 1;
  const int N = (4 + k - q) % 7;
  const int e = (2 * (year % 4) + 4 * (year % 7) + 6 * d + N) % 7;  // [0, 6]
  const int fromFirstOfMarch = 22 + d + e;                          // [22, 56]
  if (fromFirstOfMarch > 31) return {fromFirstOfMarch - 31, 4};
  return {fromFirstOfMarch, 3};
}

namespace {

struct EasterRow {
  std::string_view Text;  // written into YearTexts as it stands, quotes and comma included
  bool HolidayBitRead;    // the three Sundays are red already and have no holiday bit
};

// Row i stands for bit i of EasterRec and EasterHol; its day is EasterOffsets[i].
// clang-format off
constexpr std::array<EasterRow, 12> EasterRows = {{
    {"\"Mardi Gras\",",              true},
    {"\"Ash Wednesday\",",           true},
    {"\"Palm Sunday\",",             false},
    {"\"Holy Thursday\",",           true},
    {"\"Good Friday\",",             true},
    {"\"Holy Saturday\",",           true},
    {"\"Easter\",",                  false},
    {"\"Easter Monday\",",           true},
    {"\"Ascension\",",               true},
    {"\"Whit Sunday (Pentecost)\",", false},
    {"\"Whit Monday\",",             true},
    {"\"Corpus Christi\",",          true},
}};
// clang-format on

bool BitSet(int mask, int bit) {
  return ((mask >> bit) & 1) != 0;
}

}  // namespace

int DayIndexAfter(int k, int offset, int leapYear) {
  // Slot 60 (29 February) holds a day only in leap years: count real days of the year,
  // then lay the result back out in the 366-slot numbering.
  const bool common = leapYear == 0;
  int dayOfYear = k - (common && k > 60 ? 1 : 0);
  dayOfYear += offset;
  return dayOfYear + (common && dayOfYear >= 60 ? 1 : 0);
}

void ApplyEasterDays() {
  const EasterDay easter = EasterDate(Selection.SelYear);
  const int easterIndex = DayIndexOf(easter.Day, easter.Month);
  for (int i = 0; i < static_cast<int>(EasterRows.size()); ++i) {
    const EasterRow& row = EasterRows[i];
    const int k = DayIndexAfter(easterIndex, EasterOffsets[i], Selection.LeapYear);
    if (BitSet(Settings.EasterRec, i)) Selection.YearTexts[k] = std::string(row.Text);
    if (row.HolidayBitRead && BitSet(Settings.EasterHol, i)) Selection.YearDays[k].Holiday = 1;
  }
}

void ApplyMoveableRecurrences() {
  for (const MRec& entry : MoveableList) {
    const int k = NthWeekday(entry.Ordinal, entry.Weekday, entry.Month);
    Selection.YearTexts[k] += entry.Name + ",";
    if (entry.Holiday != 0) Selection.YearDays[k].Holiday = 1;
  }
}

std::vector<std::string> DayNameList(int k) {
  return ItemsOfCommaText(Selection.YearTexts[k] + FixedTexts[k]);
}

bool IsRedDay(int k) {
  return Selection.YearDays[k].Holiday == 1 || Selection.YearDays[k].FixedHoliday == 1;
}
