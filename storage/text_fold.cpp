#include "text_fold.h"

#include <algorithm>
#include <iterator>

namespace {

struct Fold {
  char32_t From;
  const char* To;  // UTF-8
};

constexpr Fold FoldTable[] = {
#include "text_fold_table.inc"
};

static_assert(std::is_sorted(std::begin(FoldTable), std::end(FoldTable),
                             [](const Fold& a, const Fold& b) { return a.From < b.From; }),
              "the table is searched by halves");

// The code point at text[i] and its length in bytes; an invalid sequence is one byte
// of its own (length 1, code point 0xFFFFFFFF, folded to nothing but itself).
char32_t Decode(std::string_view text, std::size_t i, std::size_t& length) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  length = 1;
  if (n == 0 || i + n > text.size()) return 0xFFFFFFFF;
  char32_t cp = lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0xFFFFFFFF;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  length = n;
  return cp;
}

const char* FoldOf(char32_t cp) {
  const Fold* it = std::lower_bound(std::begin(FoldTable), std::end(FoldTable), cp,
                                    [](const Fold& f, char32_t c) { return f.From < c; });
  return it != std::end(FoldTable) && it->From == cp ? it->To : nullptr;
}

// What the character at utf8[i] folds to; its length in bytes in length.
std::string_view FoldedCharacter(std::string_view utf8, std::size_t i, std::size_t& length) {
  const char c = utf8[i];
  if (static_cast<unsigned char>(c) < 0x80) {
    length = 1;
    static constexpr char Lower[] = "abcdefghijklmnopqrstuvwxyz";
    return c >= 'A' && c <= 'Z' ? std::string_view(Lower + (c - 'A'), 1) : utf8.substr(i, 1);
  }
  const char32_t cp = Decode(utf8, i, length);
  const char* to = cp < 0xC0 ? nullptr : FoldOf(cp);
  return to != nullptr ? std::string_view(to) : utf8.substr(i, length);
}

}  // namespace

std::string FoldForSearch(std::string_view utf8) {
  std::string folded;
  folded.reserve(utf8.size());
  for (std::size_t i = 0, length = 0; i < utf8.size(); i += length)
    folded += FoldedCharacter(utf8, i, length);
  return folded;
}

std::pair<std::size_t, std::size_t> OriginalSpan(std::string_view utf8, std::size_t foldedStart,
                                                 std::size_t foldedLength) {
  const std::size_t foldedEnd = foldedStart + foldedLength;
  std::size_t start = utf8.size();
  std::size_t folded = 0;  // bytes of the folded text before utf8[i]
  for (std::size_t i = 0, length = 0; i < utf8.size(); i += length) {
    folded += FoldedCharacter(utf8, i, length).size();
    // folded is now the end of this character's part of the folded text.
    if (start == utf8.size() && folded > foldedStart) start = i;
    if (folded >= foldedEnd && start != utf8.size()) return {start, i + length};
  }
  return {start, utf8.size()};
}
