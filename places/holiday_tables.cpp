/*
 * Holds, for each country, a table of public-holiday rules in three forms: a fixed day and month,
 * an n-th or last weekday of a month, and a day set by one bit of the Easter-related mask. Small
 * constexpr builders fill HolidayRule values, and Moved and Uncompared wrap a built rule to set
 * one more property. HolidayCountries hands out the country list in its written order,
 * HolidayCountryOf finds one by its code, and DateOfHoliday turns a rule into a day and month of a
 * given year.
 */
#include "holiday_tables.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "day_index.h"
#include "recurrences.h"

namespace {

// Weekdays and ordinals as the configuration numbers them.
constexpr int Mon = 2;
// Last must stay 5: DateOfHoliday takes an Ordinal of 5 as the last weekday of the month, and
// ordinals 1 to 4 as counted from the first.
constexpr int Last = 5;
// Bits of the Easter-related days.
constexpr int MardiGras = 0, HolyThursday = 3, GoodFriday = 4, EasterMonday = 7, Ascension = 8,
              WhitMonday = 10, CorpusChristi = 11;

// A fixed-date rule; FirstYear stays 0 when no year is given, and fields this form does not use
// keep their HolidayRule defaults.
constexpr HolidayRule On(int day, int month, const char* name, int since = 0) {
  HolidayRule rule;
  rule.Form = HolidayForm::Fixed;
  rule.Day = day;
  rule.Month = month;
  rule.Name = name;
  rule.FirstYear = since;
  return rule;
}

// An n-th weekday rule: ordinal 1 to 4 counts from the month's start and Last from its end, with
// weekday and month numbered as the configuration numbers them (Mon is 2).
constexpr HolidayRule Nth(int ordinal, int weekday, int month, const char* name, int since = 0) {
  HolidayRule rule;
  rule.Form = HolidayForm::Moveable;
  rule.Ordinal = ordinal;
  rule.Weekday = weekday;
  rule.Month = month;
  rule.Name = name;
  rule.FirstYear = since;
  return rule;
}

// Carries only a bit of the Easter-related mask and no Name, so the day's name has to come from
// the bit rather than from the rule.
constexpr HolidayRule Easter(int bit, int since = 0) {
  HolidayRule rule;
  rule.Form = HolidayForm::Easter;
  rule.EasterBit = bit;
  rule.FirstYear = since;
  return rule;
}

// Returns a copy of the rule with up to four years in MovedIn; slots not given stay 0.
constexpr HolidayRule Moved(HolidayRule rule, int a, int b = 0, int c = 0, int d = 0) {
  rule.MovedIn[0] = a;
  rule.MovedIn[1] = b;
  rule.MovedIn[2] = c;
  rule.MovedIn[3] = d;
  return rule;
}

// Returns a copy with Compared cleared and nothing else changed; in the tables below each such
// rule also carries a first year of 2020 or 2021.
constexpr HolidayRule Uncompared(HolidayRule rule) {
  rule.Compared = false;
  return rule;
}

// Each table lists the national public holidays of the country's law today that the
// configuration can hold; what it cannot (another calendar's days, "the Monday after",
// Orthodox Easter, days moved off a weekend) is listed in the README. A year beside a
// rule is the first in which it held in this form.
// clang-format off

constexpr HolidayRule Argentina[] = {
    On(1, 1, "New Year's Day"),
    Easter(MardiGras, 2011),
    On(24, 3, "Day of Remembrance for Truth and Justice", 2006),
    On(2, 4, "Malvinas Day", 2001),
    Easter(HolyThursday),
    Easter(GoodFriday),
    On(1, 5, "Labour Day"),
    On(25, 5, "May Revolution Day"),
    On(20, 6, "Flag Day", 2011),
    On(9, 7, "Independence Day"),
    On(8, 12, "Immaculate Conception Day"),
    On(25, 12, "Christmas Day"),
};

// Fixed dates and two Easter days; no rule carries a first year, so each keeps FirstYear 0.
constexpr HolidayRule Australia[] = {
    On(1, 1, "New Year's Day"),
    On(26, 1, "Australia Day"),
    Easter(GoodFriday),
    Easter(EasterMonday),
    On(25, 4, "Anzac Day"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Boxing Day"),
};

constexpr HolidayRule Austria[] = {
    On(1, 1, "New Year's Day"),
    On(6, 1, "Epiphany"),
    Easter(EasterMonday),
    On(1, 5, "National Holiday"),
    Easter(Ascension),
    Easter(WhitMonday),
    Easter(CorpusChristi),
    On(15, 8, "Assumption Day"),
    On(26, 10, "National Day"),
    On(1, 11, "All Saints' Day"),
    On(8, 12, "Immaculate Conception"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "St Stephen's Day"),
};

constexpr HolidayRule Belgium[] = {
    On(1, 1, "New Year's Day"),
    Easter(EasterMonday),
    On(1, 5, "Labour Day"),
    Easter(Ascension),
    Easter(WhitMonday),
    On(21, 7, "National Day"),
    On(15, 8, "Assumption Day"),
    On(1, 11, "All Saints' Day"),
    On(11, 11, "Armistice Day"),
    On(25, 12, "Christmas Day"),
};

constexpr HolidayRule Brazil[] = {
    On(1, 1, "New Year's Day"),
    Easter(GoodFriday),
    On(21, 4, "Tiradentes' Day"),
    On(1, 5, "Labour Day"),
    On(7, 9, "Independence Day"),
    On(12, 10, "Our Lady of Aparecida"),
    On(2, 11, "All Souls' Day"),
    On(15, 11, "Republic Proclamation Day"),
    On(25, 12, "Christmas Day"),
};

// Fixed dates only, with no Easter or weekday rule, as in the Cyprus, Greece and Romania tables.
constexpr HolidayRule Bulgaria[] = {
    On(1, 1, "New Year's Day"),
    On(3, 3, "Liberation Day"),
    On(1, 5, "Labour Day"),
    On(6, 5, "St George's Day"),
    On(24, 5, "Day of Slavonic Alphabet, Bulgarian Enlightenment and Culture"),
    On(6, 9, "Unification Day"),
    On(22, 9, "Independence Day"),
    On(24, 12, "Christmas Eve"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Second Day of Christmas"),
};

// Not in date order: the 30 September rule follows the October Thanksgiving rule, so code reading
// a table cannot take its rules as sorted by date.
constexpr HolidayRule Canada[] = {
    On(1, 1, "New Year's Day"),
    Easter(GoodFriday),
    On(1, 7, "Canada Day"),
    Nth(1, Mon, 9, "Labour Day"),
    Nth(2, Mon, 10, "Thanksgiving"),
    Uncompared(On(30, 9, "National Day for Truth and Reconciliation", 2021)),
    On(11, 11, "Remembrance Day"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Boxing Day"),
};

// Two rules here are wrapped in Uncompared, both with first year 2020.
constexpr HolidayRule Croatia[] = {
    On(1, 1, "New Year's Day"),
    On(6, 1, "Epiphany"),
    Easter(EasterMonday),
    On(1, 5, "Labour Day"),
    Uncompared(On(30, 5, "Statehood Day", 2020)),
    Easter(CorpusChristi),
    On(22, 6, "Anti-Fascist Struggle Day"),
    On(5, 8, "Victory and Homeland Thanksgiving Day"),
    On(15, 8, "Assumption Day"),
    On(1, 11, "All Saints' Day"),
    Uncompared(On(18, 11, "Remembrance Day", 2020)),
    On(25, 12, "Christmas Day"),
    On(26, 12, "St Stephen's Day"),
};

constexpr HolidayRule Cyprus[] = {
    On(1, 1, "New Year's Day"),
    On(6, 1, "Epiphany"),
    On(25, 3, "Greek Independence Day"),
    On(1, 4, "Cyprus National Day"),
    On(1, 5, "Labour Day"),
    On(15, 8, "Assumption Day"),
    On(1, 10, "Cyprus Independence Day"),
    On(28, 10, "Ochi Day"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Day after Christmas"),
};

// One rule gives both names of 1 January in a single text; three rules carry first years, 2016,
// 1992 and 2000.
constexpr HolidayRule Czechia[] = {
    On(1, 1, "New Year's Day and Restoration Day of the Independent Czech State"),
    Easter(GoodFriday, 2016),
    Easter(EasterMonday),
    On(1, 5, "Labour Day"),
    On(8, 5, "Liberation Day", 1992),
    On(5, 7, "Saints Cyril and Methodius Day"),
    On(6, 7, "Jan Hus Day"),
    On(28, 9, "St Wenceslas Day", 2000),
    On(28, 10, "Independent Czechoslovak State Day"),
    On(17, 11, "Struggle for Freedom and Democracy Day"),
    On(24, 12, "Christmas Eve"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "St Stephen's Day"),
};

constexpr HolidayRule Denmark[] = {
    On(1, 1, "New Year's Day"),
    Easter(HolyThursday),
    Easter(GoodFriday),
    Easter(EasterMonday),
    Easter(Ascension),
    Easter(WhitMonday),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Second Day of Christmas"),
};

constexpr HolidayRule Estonia[] = {
    On(1, 1, "New Year's Day"),
    On(24, 2, "Independence Day"),
    Easter(GoodFriday),
    On(1, 5, "Spring Day"),
    On(23, 6, "Victory Day"),
    On(24, 6, "Midsummer Day"),
    On(20, 8, "Independence Restoration Day"),
    On(24, 12, "Christmas Eve"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Boxing Day"),
};

constexpr HolidayRule Finland[] = {
    On(1, 1, "New Year's Day"),
    On(6, 1, "Epiphany"),
    Easter(GoodFriday),
    Easter(EasterMonday),
    On(1, 5, "May Day"),
    Easter(Ascension),
    On(6, 12, "Independence Day"),
    On(24, 12, "Christmas Eve"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "St Stephen's Day"),
};

constexpr HolidayRule France[] = {
    On(1, 1, "New Year's Day"),
    Easter(EasterMonday),
    On(1, 5, "Labour Day"),
    On(8, 5, "Victory Day"),
    Easter(Ascension),
    Easter(WhitMonday),
    On(14, 7, "Bastille Day"),
    On(15, 8, "Assumption Day"),
    On(1, 11, "All Saints' Day"),
    On(11, 11, "Armistice Day"),
    On(25, 12, "Christmas Day"),
};

// No rule in this table has a first year; the country's entry carries 1991 as a fourth value, as
// Slovenia's carries 1992.
constexpr HolidayRule Germany[] = {
    On(1, 1, "New Year's Day"),
    Easter(GoodFriday),
    Easter(EasterMonday),
    On(1, 5, "Labour Day"),
    Easter(Ascension),
    Easter(WhitMonday),
    On(3, 10, "Day of German Unity"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Second Day of Christmas"),
};

constexpr HolidayRule Greece[] = {
    On(1, 1, "New Year's Day"),
    On(6, 1, "Epiphany"),
    On(25, 3, "Independence Day"),
    On(1, 5, "Labour Day"),
    On(15, 8, "Assumption Day"),
    On(28, 10, "Ochi Day"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Glorifying of the Mother of God"),
};

// Two rules share the name National Day on different dates, so a name does not pick out one rule
// within a table.
constexpr HolidayRule Hungary[] = {
    On(1, 1, "New Year's Day"),
    On(15, 3, "National Day"),
    Easter(GoodFriday, 2017),
    Easter(EasterMonday),
    On(1, 5, "Labour Day"),
    Easter(WhitMonday, 1992),
    On(20, 8, "State Foundation Day"),
    On(23, 10, "National Day", 1991),
    On(1, 11, "All Saints' Day", 1999),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Second Day of Christmas"),
};

// Uses Last for the October rule, as the United Kingdom table does for May; May Day carries both a
// first year, 1994, and one MovedIn year, 1995.
constexpr HolidayRule Ireland[] = {
    On(1, 1, "New Year's Day"),
    On(17, 3, "St Patrick's Day"),
    Easter(EasterMonday),
    Moved(Nth(1, Mon, 5, "May Day", 1994), 1995),
    Nth(1, Mon, 6, "June Bank Holiday"),
    Nth(1, Mon, 8, "August Bank Holiday"),
    Nth(Last, Mon, 10, "October Bank Holiday"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "St Stephen's Day"),
};

constexpr HolidayRule Italy[] = {
    On(1, 1, "New Year's Day"),
    On(6, 1, "Epiphany"),
    Easter(EasterMonday),
    On(25, 4, "Liberation Day"),
    On(1, 5, "Labour Day"),
    On(2, 6, "Republic Day", 2001),
    On(15, 8, "Ferragosto"),
    On(1, 11, "All Saints' Day"),
    On(8, 12, "Immaculate Conception"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "St Stephen's Day"),
};

// Three rules carry the MovedIn years 2020 and 2021: two weekday rules and the fixed 11 August
// rule.
constexpr HolidayRule Japan[] = {
    On(1, 1, "New Year's Day"),
    Nth(2, Mon, 1, "Coming of Age Day", 2000),
    On(11, 2, "National Foundation Day"),
    On(23, 2, "Emperor's Birthday", 2020),
    On(29, 4, "Showa Day"),
    On(3, 5, "Constitution Memorial Day"),
    On(4, 5, "Greenery Day", 2007),
    On(5, 5, "Children's Day"),
    Moved(Nth(3, Mon, 7, "Marine Day", 2003), 2020, 2021),
    Moved(On(11, 8, "Mountain Day", 2016), 2020, 2021),
    Nth(3, Mon, 9, "Respect for the Aged Day", 2003),
    Moved(Nth(2, Mon, 10, "Sports Day", 2000), 2020, 2021),
    On(3, 11, "Culture Day"),
    On(23, 11, "Labour Thanksgiving Day"),
};

constexpr HolidayRule Latvia[] = {
    On(1, 1, "New Year's Day"),
    Easter(GoodFriday),
    Easter(EasterMonday),
    On(1, 5, "Labour Day"),
    On(4, 5, "Restoration of Independence Day"),
    On(23, 6, "Midsummer Eve"),
    On(24, 6, "Midsummer Day"),
    On(18, 11, "Proclamation Day"),
    On(24, 12, "Christmas Eve"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Second Day of Christmas"),
    On(31, 12, "New Year's Eve"),
};

constexpr HolidayRule Lithuania[] = {
    On(1, 1, "New Year's Day"),
    On(16, 2, "Day of Restoration of the State of Lithuania"),
    On(11, 3, "Day of Restoration of Independence of Lithuania"),
    Easter(EasterMonday),
    On(1, 5, "International Workers' Day"),
    On(24, 6, "St John's Day", 2003),
    On(6, 7, "Statehood Day", 1991),
    On(15, 8, "Assumption Day"),
    On(1, 11, "All Saints' Day"),
    Uncompared(On(2, 11, "All Souls' Day", 2020)),
    On(24, 12, "Christmas Eve"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Second Day of Christmas"),
};

constexpr HolidayRule Luxembourg[] = {
    On(1, 1, "New Year's Day"),
    Easter(EasterMonday),
    On(1, 5, "Labour Day"),
    On(9, 5, "Europe Day", 2019),
    Easter(Ascension),
    Easter(WhitMonday),
    On(23, 6, "National Day"),
    On(15, 8, "Assumption Day"),
    On(1, 11, "All Saints' Day"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "St Stephen's Day"),
};

constexpr HolidayRule Malta[] = {
    On(1, 1, "New Year's Day"),
    On(10, 2, "Feast of St Paul's Shipwreck"),
    On(19, 3, "Feast of St Joseph"),
    On(31, 3, "Freedom Day"),
    Easter(GoodFriday),
    On(1, 5, "Workers' Day"),
    On(7, 6, "Sette Giugno"),
    On(29, 6, "Feast of St Peter and St Paul"),
    On(15, 8, "Feast of the Assumption"),
    On(8, 9, "Feast of Our Lady of Victories"),
    On(21, 9, "Independence Day"),
    On(8, 12, "Feast of the Immaculate Conception"),
    On(13, 12, "Republic Day"),
    On(25, 12, "Christmas Day"),
};

// Three weekday rules carry first years 2006 or 2007; DateOfHoliday does not read FirstYear, so it
// still computes a date for earlier years.
constexpr HolidayRule Mexico[] = {
    On(1, 1, "New Year's Day"),
    Nth(1, Mon, 2, "Constitution Day", 2007),
    Nth(3, Mon, 3, "Benito Juarez's Birthday", 2007),
    On(1, 5, "Labour Day"),
    On(16, 9, "Independence Day"),
    Nth(3, Mon, 11, "Revolution Day", 2006),
    On(25, 12, "Christmas Day"),
};

constexpr HolidayRule Netherlands[] = {
    On(1, 1, "New Year's Day"),
    Easter(EasterMonday),
    Easter(Ascension),
    Easter(WhitMonday),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Second Day of Christmas"),
};

// Labour Day is the 4th Monday of October: by DateOfHoliday's sum it falls on day 22 to 28, never
// on a 5th Monday the month may also have.
constexpr HolidayRule NewZealand[] = {
    On(1, 1, "New Year's Day"),
    On(2, 1, "Day after New Year's Day"),
    On(6, 2, "Waitangi Day"),
    Easter(GoodFriday),
    Easter(EasterMonday),
    On(25, 4, "Anzac Day"),
    Nth(1, Mon, 6, "King's Birthday"),
    Nth(4, Mon, 10, "Labour Day"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Boxing Day"),
};

constexpr HolidayRule Norway[] = {
    On(1, 1, "New Year's Day"),
    Easter(HolyThursday),
    Easter(GoodFriday),
    Easter(EasterMonday),
    On(1, 5, "Labour Day"),
    On(17, 5, "Constitution Day"),
    Easter(Ascension),
    Easter(WhitMonday),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Boxing Day"),
};

constexpr HolidayRule Poland[] = {
    On(1, 1, "New Year's Day"),
    On(6, 1, "Epiphany", 2011),
    Easter(EasterMonday),
    On(1, 5, "Labour Day"),
    On(3, 5, "Constitution Day"),
    Easter(CorpusChristi),
    On(15, 8, "Assumption Day"),
    On(1, 11, "All Saints' Day"),
    On(11, 11, "Independence Day"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Second Day of Christmas"),
};

// Four rules begin in 2016.
constexpr HolidayRule Portugal[] = {
    On(1, 1, "New Year's Day"),
    Easter(GoodFriday),
    On(25, 4, "Freedom Day"),
    On(1, 5, "Labour Day"),
    Easter(CorpusChristi, 2016),
    On(10, 6, "Portugal Day"),
    On(15, 8, "Assumption Day"),
    On(5, 10, "Republic Day", 2016),
    On(1, 11, "All Saints' Day", 2016),
    On(1, 12, "Restoration of Independence", 2016),
    On(8, 12, "Immaculate Conception"),
    On(25, 12, "Christmas Day"),
};

constexpr HolidayRule Romania[] = {
    On(1, 1, "New Year's Day"),
    On(2, 1, "Day after New Year's Day"),
    On(24, 1, "Union Day", 2017),
    On(1, 5, "Labour Day"),
    On(1, 6, "Children's Day", 2017),
    On(15, 8, "Assumption Day"),
    On(30, 11, "St Andrew's Day", 2012),
    On(1, 12, "National Day"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Second Day of Christmas"),
};

constexpr HolidayRule Slovakia[] = {
    On(1, 1, "Day of the Establishment of the Slovak Republic"),
    On(6, 1, "Epiphany"),
    Easter(GoodFriday),
    Easter(EasterMonday),
    On(1, 5, "Labour Day"),
    On(8, 5, "Day of Victory over Fascism", 1997),
    On(5, 7, "Saints Cyril and Methodius Day"),
    On(29, 8, "Slovak National Uprising Anniversary"),
    On(1, 9, "Constitution Day"),
    On(15, 9, "Our Lady of Sorrows Day"),
    On(1, 11, "All Saints' Day"),
    On(17, 11, "Struggle for Freedom and Democracy Day", 2001),
    On(24, 12, "Christmas Eve"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "St Stephen's Day"),
};

// New Year's Day and Labour Day each appear twice, on consecutive dates; the 2 January rule begins
// in 2017.
constexpr HolidayRule Slovenia[] = {
    On(1, 1, "New Year's Day"),
    On(2, 1, "New Year's Day", 2017),
    On(8, 2, "Preseren Day"),
    Easter(EasterMonday),
    On(27, 4, "Day of Uprising against Occupation"),
    On(1, 5, "Labour Day"),
    On(2, 5, "Labour Day"),
    On(25, 6, "Statehood Day"),
    On(15, 8, "Assumption Day"),
    On(31, 10, "Reformation Day"),
    On(1, 11, "Remembrance Day"),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Independence and Unity Day"),
};

// Seven rules begin in 1995.
constexpr HolidayRule SouthAfrica[] = {
    On(1, 1, "New Year's Day"),
    On(21, 3, "Human Rights Day", 1995),
    Easter(GoodFriday),
    Easter(EasterMonday),
    On(27, 4, "Freedom Day", 1995),
    On(1, 5, "Workers' Day", 1995),
    On(16, 6, "Youth Day", 1995),
    On(9, 8, "National Women's Day", 1995),
    On(24, 9, "Heritage Day", 1995),
    On(16, 12, "Day of Reconciliation", 1995),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Day of Goodwill"),
};

constexpr HolidayRule Spain[] = {
    On(1, 1, "New Year's Day"),
    On(6, 1, "Epiphany"),
    Easter(GoodFriday),
    On(1, 5, "Labour Day"),
    On(15, 8, "Assumption Day"),
    On(12, 10, "National Day"),
    On(1, 11, "All Saints' Day"),
    On(6, 12, "Constitution Day"),
    On(8, 12, "Immaculate Conception"),
    On(25, 12, "Christmas Day"),
};

constexpr HolidayRule Sweden[] = {
    On(1, 1, "New Year's Day"),
    On(6, 1, "Epiphany"),
    Easter(GoodFriday),
    Easter(EasterMonday),
    On(1, 5, "May Day"),
    Easter(Ascension),
    On(6, 6, "National Day of Sweden", 2005),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Second Day of Christmas"),
};

constexpr HolidayRule Switzerland[] = {
    On(1, 1, "New Year's Day"),
    Easter(GoodFriday),
    Easter(EasterMonday),
    Easter(Ascension),
    Easter(WhitMonday),
    On(1, 8, "National Day"),
    On(25, 12, "Christmas Day"),
};

// Spring Bank Holiday fills three of MovedIn's four slots, the most any rule in these tables uses.
constexpr HolidayRule UnitedKingdom[] = {
    On(1, 1, "New Year's Day"),
    Easter(GoodFriday),
    Moved(Nth(1, Mon, 5, "Early May Bank Holiday"), 1995, 2020),
    Moved(Nth(Last, Mon, 5, "Spring Bank Holiday"), 2002, 2012, 2022),
    On(25, 12, "Christmas Day"),
    On(26, 12, "Boxing Day"),
};

// clang-format on

constexpr HolidayCountry Countries[] = {
    {"AR", "Argentina", Argentina},
    {"AU", "Australia", Australia},
    {"AT", "Austria", Austria},
    {"BE", "Belgium", Belgium},
    {"BR", "Brazil", Brazil},
    {"BG", "Bulgaria", Bulgaria},
    {"CA", "Canada", Canada},
    {"HR", "Croatia", Croatia},
    {"CY", "Cyprus", Cyprus},
    {"CZ", "Czech Republic", Czechia},
    {"DK", "Denmark", Denmark},
    {"EE", "Estonia", Estonia},
    {"FI", "Finland", Finland},
    {"FR", "France", France},
    {"DE", "Germany", Germany, 1991},
    {"GR", "Greece", Greece},
    {"HU", "Hungary", Hungary},
    {"IE", "Ireland", Ireland},
    {"IT", "Italy", Italy},
    {"JP", "Japan", Japan},
    {"LV", "Latvia", Latvia},
    {"LT", "Lithuania", Lithuania},
    {"LU", "Luxembourg", Luxembourg},
    {"MT", "Malta", Malta},
    {"MX", "Mexico", Mexico},
    {"NL", "Netherlands", Netherlands},
    {"NZ", "New Zealand", NewZealand},
    {"NO", "Norway", Norway},
    {"PL", "Poland", Poland},
    {"PT", "Portugal", Portugal},
    {"RO", "Romania", Romania},
    {"SK", "Slovakia", Slovakia},
    {"SI", "Slovenia", Slovenia, 1992},
    {"ZA", "South Africa", SouthAfrica},
    {"ES", "Spain", Spain},
    {"SE", "Sweden", Sweden},
    {"CH", "Switzerland", Switzerland},
    {"GB", "United Kingdom", UnitedKingdom},
};

}  // namespace

// Returns the countries in written order, which is the order CountryList shows them after None;
// the span views a static table, so it stays valid for the whole run.
std::span<const HolidayCountry> HolidayCountries() {
  return Countries;
}

// Compares the code with each country's Code as text; a code that matches no country gives
// nullptr, which the Place dialog takes as no holidays to add.
const HolidayCountry* HolidayCountryOf(const std::string& code) {
  for (const HolidayCountry& country : Countries)
    if (code == country.Code) return &country;
  return nullptr;
}

// Gives day and month only; no year is returned, and FirstYear and MovedIn are not read here.
HolidayDate DateOfHoliday(const HolidayRule& rule, int year) {
  switch (rule.Form) {
    case HolidayForm::Fixed:
      // A fixed rule's date does not depend on the year.
      return {rule.Day, rule.Month};
    case HolidayForm::Moveable: {
      // February is cut to 28 days outside leap years; every other month takes MonthLength at the
      // rule's month.
      const int length = rule.Month == 2 && !IsLeapYear(year) ? 28 : MonthLength[rule.Month];
      if (rule.Ordinal == 5) {
        const int lastWeekday = WeekdayOf(year, rule.Month, length);
        // Steps back from the month's last day to the wanted weekday: with 31 days, the 31st on
        // weekday 4 and weekday 2 wanted, (4 - 2 + 7) % 7 = 2 gives the 29th; a last day already
        // on the wanted weekday gives that day.
        return {length - (lastWeekday - rule.Weekday + 7) % 7, rule.Month};
      }
      const int firstWeekday = WeekdayOf(year, rule.Month, 1);
      // Finds the first wanted weekday, then adds whole weeks: with the 1st on weekday 5, weekday
      // 2 wanted and ordinal 3, (2 - 5 + 7) % 7 = 4 gives 1 + 4 + 14 = 19. Ordinals 1 to 4 reach
      // at most 1 + 6 + 21 = 28, within every month.
      return {1 + (rule.Weekday - firstWeekday + 7) % 7 + 7 * (rule.Ordinal - 1), rule.Month};
    }
    case HolidayForm::Easter: {
      const EasterDay easter = EasterDate(year);
      int y = 0, month = 0, day = 0;
      // Adds the bit's offset from EasterOffsets to the Easter date as a day count and converts
      // back, so an offset crossing a month end lands in the right month; the year the conversion
      // yields is dropped.
      CivilFromDays(DaysFromCivil(year, easter.Month, easter.Day) + EasterOffsets[rule.EasterBit],
                    y, month, day);
      return {day, month};
    }
  }
  // Reached only for a Form outside the three cases, which gives a default HolidayDate.
  return {};
}
