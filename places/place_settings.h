// What the "Place and Holidays" dialog changes in a configuration draft: the place, the
// zone and its daylight saving, and a country's holidays merged into the recurrences.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config_file.h"
#include "holiday_tables.h"

// The place in signed degrees, written as the Options dialog writes it.
void SetPlace(ConfigDraft& draft, double latitude, double longitude);

// A zone's standard offset and its daylight saving as the configuration holds them:
// whole hours ahead of GMT, and the begin and end rules (ordinal 1..5, weekday 1..7,
// month 1..12), or none for a zone without daylight saving.
struct ZoneRule {
  int OffsetHours = 0;
  std::optional<DstRule> Begin, End;
};
void SetZone(ConfigDraft& draft, const ZoneRule& rule);

// The day of a year on which a clock change falls, for ZoneRuleOfChanges.
struct ChangeDay {
  int Year = 0, Month = 0, Day = 0;
};

// The one (ordinal, weekday, month) rule that names every one of these days, each of
// another year; "last" is preferred where both it and a 4th would do. None when no rule
// of that form names them all (a change on a fixed date, or on "the Friday before").
std::optional<DstRule> RuleOfChangeDays(const std::vector<ChangeDay>& days);

// Adds the holidays of the country to the draft's recurrences. A fixed or moveable day
// that is already a holiday with a name of its own keeps it as it is; on any other day
// the holiday's name joins the names there (unless it is there already) and the day
// becomes a holiday. Easter-related days are shown and made holidays by their bits.
// Nothing of the user's own recurrences is removed. Returns the number of days changed.
int AddHolidays(ConfigDraft& draft, const HolidayCountry& country);
