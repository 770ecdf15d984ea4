/*
 * Splits quoted text into fields: NextQuotedField unquotes and trims one field and reports where
 * it stopped, and QuotedFields repeats it, stepping past each separator.
 */
#include "quoted_fields.h"

namespace {

std::size_t SkipBlanks(const std::string& text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

}  // namespace

QuotedField NextQuotedField(const std::string& text, std::size_t at, char separator) {
  const bool byBlanks = IsBlank(separator);
  if (byBlanks) at = SkipBlanks(text, at);
  QuotedField field;
  std::size_t kept = 0;  // length up to the last quoted or non-blank character
  bool quoted = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      if (quoted && at + 1 < text.size() && text[at + 1] == '"') {
        field.Text += '"';
        ++at;
        kept = field.Text.size();
      } else {
        quoted = !quoted;
      }
      continue;
    }
    if (!quoted && (c == separator || (byBlanks && IsBlank(c)))) break;
    if (!quoted && IsBlank(c)) {
      // Leading unquoted blanks are dropped; inner ones are added but not counted in `kept`, so
      // trailing ones fall away at the resize.
      if (!field.Text.empty()) field.Text += c;
      continue;
    }
    field.Text += c;
    kept = field.Text.size();
  }
  // With ',', the text ` a "b c" ,x` collects "a b c " and keeps 5 characters, giving "a b c"; End
  // is the index of the comma.
  field.Text.resize(kept);
  field.End = at;
  return field;
}

std::vector<std::string> QuotedFields(const std::string& text, char separator) {
  std::vector<std::string> fields;
  if (IsBlank(separator)) {
    for (std::size_t at = SkipBlanks(text, 0); at < text.size(); at = SkipBlanks(text, at)) {
      QuotedField word = NextQuotedField(text, at, separator);
      fields.push_back(std::move(word.Text));
      at = word.End;
    }
    return fields;
  }
  // `++at` steps over the separator, so "a," yields a last empty field: ["a", ""].
  for (std::size_t at = 0;; ++at) {
    QuotedField field = NextQuotedField(text, at, separator);
    fields.push_back(std::move(field.Text));
    at = field.End;
    if (at >= text.size()) return fields;
  }
}
