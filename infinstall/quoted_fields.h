// The one quoting rule of the installer's texts: the fields of an INF script line, the
// parts of a Start-menu item ("Name","command") and the words of a Windows command line.
//
// Fields are separated by a separator character outside quotes; a blank separator means
// any run of blanks (space, tab). Double quotes switch quoting on and off and are
// dropped; "" inside quotes stands for one quote. Blanks outside quotes at either end of a
// field are dropped; quoted blanks and blanks between other characters are kept. So
//   ""Almaquin","%24%\Progra~1\Almaquin\Almaquin.exe""
// is one field of a script line, and splitting that at ',' gives its two parts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A blank of the installer's texts: a space or a tab.
inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The text with A..Z lowered: names of sections, keys, values and folders are matched
// without regard to case, as Windows matches them, and only ASCII letters take part.
inline std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

struct QuotedField {
  std::string Text;
  std::size_t End = 0;  // where the field ends in the text: at its separator, or the size
};

// The field that starts at `at` (leading blanks skipped when the separator is a blank).
QuotedField NextQuotedField(const std::string& text, std::size_t at, char separator);

// Every field of the text, in order; an empty text is one empty field, unless the
// separator is a blank (then only words count, and an empty text has none).
std::vector<std::string> QuotedFields(const std::string& text, char separator);
