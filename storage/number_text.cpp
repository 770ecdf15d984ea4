/*
 * Converts numbers to and from the texts of the configuration file, with the locale's decimal
 * separator or a given one.
 */
#include "number_text.h"

#include <charconv>
#include <clocale>
#include <limits>

char DecimalSeparator() {
  const char* point = std::localeconv()->decimal_point;
  return point != nullptr && point[0] != '\0' ? point[0] : '.';
}

std::string RealText(double value, char separator) {
  if (value == 0) return "0";  // also for -0: a latitude of 0 turned south is not "-0"
  char buffer[64];
  // Precision 15 in general format writes as %.15g does: the exponent form for exponents below -4
  // or of 15 and more, so 1e20 gives "1e+20", later "1E20".
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
  std::string text(buffer, end);
  // The C form "1.5e-05" becomes "1.5E-5": no plus sign and no leading zeros in the exponent.
  const auto e = text.find('e');
  if (e != std::string::npos) {
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent[0] == '-';
    // Skips the sign and leading zeros: "-05" keeps "5", and an exponent of zeros only becomes
    // "0".
    const auto digits = exponent.find_first_not_of("+-0");
    text = text.substr(0, e) + "E" + (negative ? "-" : "") +
           (digits == std::string::npos ? "0" : exponent.substr(digits));
  }
  for (char& c : text) {
    if (c == '.') c = separator;
  }
  return text;
}

std::optional<double> RealOfText(const std::string& text, char separator) {
  std::string plain;
  plain.reserve(text.size());
  // Only the separator, digits, e, E, '-' and a '+' at the start or after the exponent mark pass:
  // with ',' "+1,5E+3" becomes "1.5E+3", 1500, while "1.5" is refused.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == separator) {
      plain += '.';
    } else if ((c >= '0' && c <= '9') || c == 'e' || c == 'E' || c == '-') {
      plain += c;
    } else if (c == '+' && (i == 0 || text[i - 1] == 'e' || text[i - 1] == 'E')) {
      if (i > 0) plain += c;  // from_chars takes a plus sign only after the exponent mark
    } else {
      return std::nullopt;
    }
  }
  if (plain.empty() || plain.front() == '+') return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::general);
  // Text left over, as in "1-2", makes it no number.
  if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return value;
}

std::optional<int> WholeOfText(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Capping at INT_MAX + 1 keeps the sum from overflowing and lets "-2147483648" through with a
    // 32-bit int, while "2147483648" fails below.
    if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

int DigitsOfField(std::string_view field, int fallback) {
  // Fields are a few characters wide; a longer one could not be a number of ours.
  if (field.empty() || field.size() > 9) return fallback;
  int value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return fallback;
    value = value * 10 + (c - '0');
  }
  return value;
}
