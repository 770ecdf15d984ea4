#include "recurrences.h"

#include "comma_text.h"
#include "year_tables.h"

EasterDay EasterDate(int) { return {}; }

void ApplyEasterDays() {}

void ApplyMoveableRecurrences() {}

std::vector<std::string> DayNameList(int k) { return ItemsOfCommaText(YearTexts[k] + FixedTexts[k]); }

bool IsRedDay(int k) { return YearDays[k].Holiday == 1 || YearDays[k].FixedHoliday == 1; }
