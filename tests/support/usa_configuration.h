// The configuration the setup program writes for the United States, shared by the tests
// and the benchmarks: the lines every country gets, then the country's holidays.
#pragma once

#include <string>
#include <vector>

// What the setup program writes for a country without holidays of its own.
inline const std::vector<std::string> OtherBaseLines = {
    "DSTBegin=5103",
    "DSTEnd=5110",
    "TBarSnd=tbar.wav",
    "CalSnd=cal.wav",
    "NotesSnd=note.wav",
    "ToDoSnd=remind.wav",
    "01011=\"New Year's Day\"",
    "25121=Christmas",
    "EasterRec=4095",
    "EasterHol=0",
};

// The holidays of the United States, written after OtherBaseLines.
inline const std::vector<std::string> UsaHolidayLines = {
    "04071=\"Independence Day\"",
    "11111=\"Veterans' Day\"",
    "62011=\"Martin Luther King Jr Day\"",
    "62021=\"Presidents' Day\"",
    "82051=\"Memorial Day\"",
    "42091=\"Labor Day\"",
    "52101=\"Columbus Day\"",
    "75111=Thanksgiving",
};

inline std::vector<std::string> UsaBaseLines() {
  std::vector<std::string> lines = OtherBaseLines;
  lines.insert(lines.end(), UsaHolidayLines.begin(), UsaHolidayLines.end());
  return lines;
}

// The file's bytes: every line ends in CR LF, as the setup program writes it.
inline std::string CrLfTextOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

inline const std::string UsaBaseFile = CrLfTextOf(UsaBaseLines());
