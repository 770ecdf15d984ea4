// Text compared without regard to case or accents, for finding a note by a word typed
// in any case and with or without its accents.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// The UTF-8 text folded: letters in lower case, Latin and Greek letters without their
// accents (é, É, è and e are all "e"; ß is "ss", æ "ae", ł "l"), Cyrillic letters in lower
// case only; everything else as it is. A byte that is not part of valid UTF-8 stays as it
// is.
std::string FoldForSearch(std::string_view utf8);

// Where a span of FoldForSearch(utf8) lies in utf8: its first byte and the byte after it.
// A span that begins or ends inside what one character folds to ("s" of the "ss" of ß)
// takes the whole character.
std::pair<std::size_t, std::size_t> OriginalSpan(std::string_view utf8, std::size_t foldedStart,
                                                 std::size_t foldedLength);
