// Prints every day that the holiday tables claim, one line each, for the comparison with
// an independent list: "DE 2024 3 29 Good Friday".
#include <cstdio>
#include <cstdlib>

#include "holiday_tables.h"

namespace {

const char* EasterNames[12] = {"Mardi Gras",  "Ash Wednesday", "Palm Sunday", "Holy Thursday",
                               "Good Friday", "Holy Saturday", "Easter",      "Easter Monday",
                               "Ascension",   "Whit Sunday",   "Whit Monday", "Corpus Christi"};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: holiday_dates FIRST-YEAR LAST-YEAR\n");
    return 2;
  }
  const int first = std::atoi(argv[1]);
  const int last = std::atoi(argv[2]);
  for (const HolidayCountry& country : HolidayCountries()) {
    for (const HolidayRule& rule : country.Rules) {
      // Easter-based rules take their name from EasterNames by bit, and other forms carry their
      // own.
      const char* name = rule.Form == HolidayForm::Easter ? EasterNames[rule.EasterBit] : rule.Name;
      // Rules that were never compared still get one line, so the comparison can list them.
      if (!rule.Compared) {
        std::printf("%s uncompared %s\n", country.Code, name);
        continue;
      }
      for (int year = first; year <= last; ++year) {
        // Nothing is printed for years before the rule or its country begins.
        if (year < rule.FirstYear || year < country.FirstYear) continue;
        bool moved = false;
        // MovedIn lists the years this day fell elsewhere; those years print no line.
        for (int y : rule.MovedIn) moved = moved || y == year;
        if (moved) continue;
        const HolidayDate date = DateOfHoliday(rule, year);
        std::printf("%s %d %d %d %s\n", country.Code, year, date.Month, date.Day, name);
      }
    }
  }
  return 0;
}
