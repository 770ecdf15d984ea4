// The public holidays of a country, as the configuration can hold them: a fixed day, the
// n-th or last weekday of a month, or one of the twelve Easter-related days. Our own
// tables; a test compares them year by year with an independent list.
#pragma once

#include <span>
#include <string>

enum class HolidayForm {
  Fixed,     // Day of Month
  Moveable,  // the Ordinal-th (5: last) Weekday (1 = Sunday) of Month
  Easter,    // the Easter-related day of bit EasterBit of EasterRec and EasterHol
};

struct HolidayRule {
  HolidayForm Form = HolidayForm::Fixed;
  int Day = 0;                   // Fixed
  int Ordinal = 0, Weekday = 0;  // Moveable
  int Month = 0;                 // Fixed and Moveable
  int EasterBit = 0;             // Easter
  const char* Name = "";         // Easter days show the configuration's own names instead
  // The years the rule holds in under the law of today, for the comparison: a holiday
  // that came or moved later is compared from the year of the change on.
  int FirstYear = 0;
  // Years in which the day was moved once by its own law (a jubilee, the Olympics);
  // 0 fills the rest.
  int MovedIn[4] = {0, 0, 0, 0};
  // False for a law newer than any independent list at hand: the rule is not compared.
  bool Compared = true;
};

struct HolidayCountry {
  const char* Code;  // ISO 3166 code, as the zone tables use it
  const char* Name;  // as iso3166.tab names it
  std::span<const HolidayRule> Rules;
  // The first year of the country in its present form (unified, independent): the rules
  // are compared from then on.
  int FirstYear = 0;
};

// Every country with a table, sorted by name.
std::span<const HolidayCountry> HolidayCountries();

// The country of that ISO 3166 code, or none.
const HolidayCountry* HolidayCountryOf(const std::string& code);

// The day and month of the rule in a Gregorian year 1583..9999.
struct HolidayDate {
  int Day = 0, Month = 0;
};
HolidayDate DateOfHoliday(const HolidayRule& rule, int year);
