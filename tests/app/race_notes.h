// The notes of the race tests, known to the test and to the writer it starts: each day of
// 1999 belongs to one side. Nobody touches the days kept since January; the writer changes
// only its own; the window types only on its own. Every line written by anyone ends in
// " end.", so that a line cut anywhere is told from a whole one.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "day_index.h"

namespace RaceNotes {

inline constexpr int Year = 1999;
inline constexpr const char* LineEnd = " end.";

inline std::pair<int, int> DateOf(int slot) {
  int day = 0, month = 0;
  DateOfDayIndex(slot, day, month);
  return {day, month};
}

// 29 February is no day of 1999.
inline std::vector<int> DaysWhere(bool (*mine)(int slot)) {
  std::vector<int> days;
  for (int slot = 1; slot <= 366; ++slot)
    if (slot != DayIndexOf(29, 2) && mine(slot)) days.push_back(slot);
  return days;
}

// 31 December among them: the last note of the file, of several lines.
inline const std::vector<int>& UntouchedDays() {
  static const std::vector<int> days =
      DaysWhere([](int slot) { return slot % 7 == 3 || slot == 366; });
  return days;
}
inline const std::vector<int>& WriterDays() {
  static const std::vector<int> days = DaysWhere([](int slot) { return slot % 7 == 5; });
  return days;
}
inline const std::vector<int>& WindowDays() {
  static const std::vector<int> days =
      DaysWhere([](int slot) { return (slot % 7 == 0 || slot % 7 == 1) && slot != 366; });
  return days;
}

// A day's untouched note, lines joined by CR LF: one, two or (31 December) three lines.
inline std::string UntouchedNote(int slot) {
  const int lines = slot == 366 ? 3 : 1 + slot % 2;
  std::string text;
  for (int n = 1; n <= lines; ++n) {
    if (n > 1) text += "\r\n";
    text +=
        "kept since January, day " + std::to_string(slot) + ", line " + std::to_string(n) + LineEnd;
  }
  return text;
}

// Long lines, so that the year's file is many lines and the pieces fall in all of them.
inline std::string WriterLine(long round, int line) {
  return "from the editor, round " + std::to_string(round) + ", line " + std::to_string(line) +
         " " + std::string(40, '~') + LineEnd;
}

inline bool IsWholeLine(const std::string& line) {
  return line.ends_with(LineEnd) &&
         (line.starts_with("kept since January, day ") || line.starts_with("from the editor, ") ||
          line.starts_with("typed here, save "));
}

}  // namespace RaceNotes
