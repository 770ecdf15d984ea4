/*
 * Converts between a list of texts and one comma-separated line. CommaTextOf quotes an item only
 * when NeedsQuotes finds a blank, control character, quote or comma in it, and ItemsOfCommaText
 * undoes that, so a quoted item keeps its blanks and commas.
 */
#include "comma_text.h"

namespace {

bool IsBlankOrControl(unsigned char c) { return c >= 1 && c <= 32; }

bool NeedsQuotes(const std::string& item) {
  for (const unsigned char c : item) {
    if ((c >= 1 && c <= 32) || c == '"' || c == ',') return true;
  }
  return false;
}

}  // namespace

std::string CommaTextOf(const std::vector<std::string>& items) {
  // Without this a single empty item would give the empty text, which reads back as no items.
  if (items.size() == 1 && items[0].empty()) return "\"\"";
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ',';
    const std::string& item = items[i];
    if (!NeedsQuotes(item)) {
      text += item;
      continue;
    }
    text += '"';
    for (const char c : item) {
      // For example a"b is written as "a""b".
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

std::vector<std::string> ItemsOfCommaText(const std::string& text) {
  const std::size_t end = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  auto skipBlanks = [&](std::size_t& i) {
    while (i < end && IsBlankOrControl(at(i))) ++i;
  };
  std::vector<std::string> items;
  std::size_t i = 0;
  skipBlanks(i);
  while (i < end) {
    std::string item;
    if (at(i) == '"') {
      ++i;
      while (i < end) {
        if (at(i) == '"') {
          // A doubled quote inside quotes stands for one quote; a quoted item with no closing
          // quote runs to the end of the text.
          if (i + 1 < end && at(i + 1) == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;  // the closing quote
          break;
        }
        item += text[i++];
      }
    } else {
      const std::size_t start = i;
      while (i < end && at(i) > 32 && at(i) != ',') ++i;
      item.assign(text, start, i - start);
    }
    items.push_back(std::move(item));
    skipBlanks(i);
    if (i < end && at(i) == ',') {
      ++i;
      skipBlanks(i);
    }
  }
  return items;
}
