// Text compared without regard to case or accents, for finding a note by a word typed
// in any case and with or without its accents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The UTF-8 text folded: letters in lower case, Latin and Greek letters without their
// accents (é, É, è and e are all "e"; ß is "ss", æ "ae", ł "l"), Cyrillic letters in lower
// case only; everything else as it is. A byte that is not part of valid UTF-8 stays as it
// is. When origins is given it receives, for every byte of the result, the offset in
// utf8 of the character that byte comes from, and then one more entry: utf8.size().
std::string FoldForSearch(std::string_view utf8, std::vector<std::uint32_t>* origins = nullptr);
