// Easter and the recurring days of the selected year.
#pragma once

#include <array>
#include <string>
#include <vector>

struct EasterDay {
  int Day = 0;
  int Month = 0;  // 3 or 4
};

// Days from Easter Sunday to the Easter-related day of bit i of EasterRec and EasterHol,
// from Mardi Gras (-47) to Corpus Christi (60).
inline constexpr std::array<int, 12> EasterOffsets = {-47, -46, -7, -3, -2, -1,
                                                      0,   1,   39, 49, 50, 60};

// Easter Sunday of a Gregorian year 1583..9999.
EasterDay EasterDate(int year);

// The DayIndex that lies offset days after day k (before it when negative) within one
// year; 29 February (60) is stepped over unless leapYear is 1.
int DayIndexAfter(int k, int offset, int leapYear);

// Writes the shown Easter-related names of SelYear into YearTexts and sets their
// holiday flags; expects YearTexts 1..366 empty and the weekdays of the year laid out.
void ApplyEasterDays();

// Appends the names of every MoveableList entry to YearTexts of its day, in list order.
void ApplyMoveableRecurrences();

// The names of day k of the selected year: the items of YearTexts[k] + FixedTexts[k].
std::vector<std::string> DayNameList(int k);

// The day is shown red: a Sunday or a holiday of any kind.
bool IsRedDay(int k);
