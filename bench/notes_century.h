// A notes folder of 100 years with a note on every day, for the benchmarks of finding a
// note: two lines a day, one of ten errands in turn (some with accented letters, some
// files in Windows-1252 as brought from Windows) and a tag of the day that no other note
// holds.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "day_index.h"

inline constexpr int CenturyFirstYear = 2000;
inline constexpr int CenturyYears = 100;

class NotesCentury {
 public:
  NotesCentury() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "almaquin-bench-XXXXXX").string();
    dir_ = std::string(::mkdtemp(pattern.data())) + "/";
    static const char* const errands[10] = {"Call the dentist about the appointment",
                                            "Pay the electricity bill",
                                            "Lunch with Zo\xC3\xAB at the caf\xC3\xA9",
                                            "Take the car to the garage",
                                            "Buy bread, milk and eggs",
                                            "Piano lesson at five",
                                            "Meeting with M\xC3\xBCller",
                                            "Water the plants on the balcony",
                                            "Book the train to the coast",
                                            "Birthday present for the neighbour"};
    for (int year = CenturyFirstYear; year < CenturyFirstYear + CenturyYears; ++year) {
      // Every fifth year as a file from Windows: its accented letters are one byte each.
      const bool windows = year % 5 == 0;
      std::string content;
      for (int k = 1; k <= 366; ++k) {
        if (k == 60 && !IsLeapYear(year)) continue;
        int day = 0, month = 0;
        DateOfDayIndex(k, day, month);
        char header[32], tag[32];
        std::snprintf(header, sizeof header, "[%02d%02d]\r\n", day, month);
        std::snprintf(tag, sizeof tag, "#%04d%02d%02d", year, month, day);
        std::string errand = errands[(year * 7 + k) % 10];
        if (windows) errand = Windows1252Of(errand);
        content += header;
        content += "\tNote " + std::string(tag) + ": " + errand + "\r\n";
        content += "\tSecond line of the day, nothing to find here\r\n";
        ++notes_;
      }
      std::ofstream(dir_ + "Aq" + std::to_string(year) + ".dat", std::ios::binary) << content;
    }
  }
  ~NotesCentury() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  NotesCentury(const NotesCentury&) = delete;
  NotesCentury& operator=(const NotesCentury&) = delete;

  const std::string& Dir() const { return dir_; }
  int Notes() const { return notes_; }

 private:
  // The three accented letters of the errands, as Windows-1252 holds them.
  static std::string Windows1252Of(std::string text) {
    for (const auto& [utf8, ansi] : {std::pair<const char*, char>{"\xC3\xAB", '\xEB'},
                                     {"\xC3\xA9", '\xE9'},
                                     {"\xC3\xBC", '\xFC'}}) {
      for (std::size_t at; (at = text.find(utf8)) != std::string::npos;)
        text.replace(at, 2, 1, ansi);
    }
    return text;
  }

  std::string dir_;
  int notes_ = 0;
};
