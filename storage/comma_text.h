// Comma text: the list form of every recurrence text. Items are separated by commas;
// an item holding a blank, a control character, a double quote or a comma is written in
// double quotes with its quotes doubled.
#pragma once

#include <string>
#include <vector>

// A single empty item gives "\"\"", an empty list the empty text.
std::string CommaTextOf(const std::vector<std::string>& items);

// The items of a comma text. A NUL ends the text; a trailing comma adds no item; an
// unquoted item ends at the first blank or control character, so Labor Day unquoted
// reads as the two items Labor and Day.
std::vector<std::string> ItemsOfCommaText(const std::string& text);
