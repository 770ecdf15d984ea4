/*
 * Writes what the place dialog picks into a ConfigDraft. SetPlace and SetZone overwrite fields.
 * RuleOfChangeDays derives an (ordinal, weekday, month) rule from sample clock-change days.
 * AddHolidays merges a country's rules into fixed days, moveable entries or the Easter masks, uses
 * AddToDay for the fixed and moveable ones, and counts what changed.
 */
#include "place_settings.h"

#include <algorithm>
#include <cctype>

#include "comma_text.h"
#include "day_index.h"

namespace {

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Adds a holiday's name to the names of a day; false when nothing changes.
bool AddToDay(int& holiday, std::string& names, const std::string& name) {
  std::vector<std::string> items = ItemsOfCommaText(names);
  if (holiday == 1 && !items.empty()) return false;  // the user's own holiday stays as it is
  const bool named = std::any_of(items.begin(), items.end(), [&](const std::string& item) {
    return Lowered(item) == Lowered(name);
  });
  if (named && holiday == 1) return false;
  if (!named) {
    items.push_back(name);
    names = CommaTextOf(items);
  }
  // This is also reached when the name was already listed but the day was not yet a holiday: the
  // day becomes one and counts as changed.
  holiday = 1;
  return true;
}

// The ordinals (1..4, 5 = last) that name a day of a month of that length.
std::vector<int> OrdinalsOfDay(int day, int length) {
  std::vector<int> ordinals;
  // Day 25 of a 31-day month gives (25-1)/7+1 = 4, and 25+7 = 32 > 31 adds 5; days 29 to 31 get
  // only 5.
  if (day <= 28) ordinals.push_back((day - 1) / 7 + 1);
  if (day + 7 > length) ordinals.push_back(5);
  return ordinals;
}

}  // namespace

void SetPlace(ConfigDraft& draft, double latitude, double longitude) {
  draft.WritePlace = true;
  draft.Latitude = latitude;
  draft.Longitude = longitude;
}

void SetZone(ConfigDraft& draft, const ZoneRule& rule) {
  draft.TZoneText = std::to_string(rule.OffsetHours);
  // DST is enabled only when both rules are given; without them the old begin and end stay in the
  // draft, only disabled.
  draft.DstEnabled = rule.Begin && rule.End;
  if (draft.DstEnabled) {
    draft.DSTBegin = *rule.Begin;
    draft.DSTEnd = *rule.End;
  }
}

std::optional<DstRule> RuleOfChangeDays(const std::vector<ChangeDay>& days) {
  if (days.empty()) return std::nullopt;
  const int month = days.front().Month;
  const int weekday = WeekdayOf(days.front().Year, month, days.front().Day);
  std::vector<int> common = {1, 2, 3, 4, 5};
  for (const ChangeDay& change : days) {
    if (change.Month != month || WeekdayOf(change.Year, change.Month, change.Day) != weekday)
      return std::nullopt;
    const int length =
        month == 2 && !IsLeapYear(change.Year) ? 28 : MonthLength[static_cast<std::size_t>(month)];
    const std::vector<int> here = OrdinalsOfDay(change.Day, length);
    std::erase_if(common, [&](int ordinal) {
      return std::find(here.begin(), here.end(), ordinal) == here.end();
    });
  }
  if (common.empty()) return std::nullopt;
  // The largest common ordinal wins, so last beats 4th: March days 25 and 26 leave {4, 5} and give
  // 5, while 24 and 25 leave {4}.
  return DstRule{common.back(), weekday, month, 0, {}};
}

int AddHolidays(ConfigDraft& draft, const HolidayCountry& country) {
  int changed = 0;
  for (const HolidayRule& rule : country.Rules) {
    switch (rule.Form) {
      case HolidayForm::Fixed: {
        FRec& day = draft.FixedDays[DayIndexOf(rule.Day, rule.Month)];
        if (AddToDay(day.Holiday, day.Name, rule.Name)) ++changed;
        break;
      }
      case HolidayForm::Moveable: {
        // The draft holds list positions.
        const MRec key{rule.Ordinal - 1, rule.Weekday - 1, rule.Month - 1, 0, {}};
        auto same = std::find_if(draft.Moveables.begin(), draft.Moveables.end(),
                                 [&](const MRec& entry) { return CompareMRec(entry, key) == 0; });
        if (same == draft.Moveables.end()) {
          MRec entry = key;
          entry.Holiday = 1;
          entry.Name = CommaTextOf({rule.Name});
          draft.Moveables.push_back(std::move(entry));
          ++changed;
        } else if (AddToDay(same->Holiday, same->Name, rule.Name)) {
          ++changed;
        }
        break;
      }
      case HolidayForm::Easter: {
        const int bit = 1 << rule.EasterBit;
        // The Sundays among them have no holiday bit.
        const bool sunday = rule.EasterBit == 2 || rule.EasterBit == 6 || rule.EasterBit == 9;
        // Sunday bits get an empty holiday mask, so the test on EasterHol always passes for them.
        const int holiday = sunday ? 0 : bit;
        // A rule counts once, when either mask gains a bit, so a second run over the same country
        // adds 0 for these days.
        if ((draft.EasterRec & bit) == 0 || (draft.EasterHol & holiday) != holiday) ++changed;
        draft.EasterRec |= bit;
        draft.EasterHol |= holiday;
        break;
      }
    }
  }
  // New entries were appended at the end; the stable sort moves them into CompareMRec order and
  // keeps equal entries in their previous order.
  std::stable_sort(draft.Moveables.begin(), draft.Moveables.end(),
                   [](const MRec& a, const MRec& b) { return CompareMRec(a, b) < 0; });
  return changed;
}
