// Constant name tables of the calendar, in English as the program shows them.
#pragma once

#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 13> MonthNames = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

// Index 1 = Sunday .. 7 = Saturday, the weekday numbering used everywhere.
inline constexpr std::array<std::string_view, 8> DayNames = {
    "", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Heading letters of the month grid, Sunday first (index 0).
inline constexpr std::array<std::string_view, 7> DayLetters = {"S", "M", "T", "W", "T", "F", "S"};

// Labels of the moveable recurrences; 5 = the last such weekday of a month.
inline constexpr std::array<std::string_view, 6> OrdinalNames = {"", "1st", "2nd", "3rd", "4th", "Last"};
