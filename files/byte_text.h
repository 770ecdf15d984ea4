// The bytes of the calendar's texts and files as characters: UTF-8, and Windows-1252 for
// bytes that are not valid UTF-8 (files brought from a Windows installation). The one
// rule that the window and every exported text follow.
#pragma once

#include <string>

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& bytes);

// The text in UTF-8: valid UTF-8 as it is, anything else read as Windows-1252. The five
// bytes Windows-1252 leaves undefined keep their C1 control code points, so no byte is
// lost on the way.
std::string Utf8OfBytes(const std::string& bytes);

// The text as an iCalendar text value holds it: UTF-8 as above, each CR LF (or lone CR)
// a line break "\n", and no control character other than TAB and the line break.
std::string CalendarTextOfBytes(const std::string& bytes);
