// The number texts of the configuration file. Any text read as a number gives a finite
// value that the writer writes back as a text read as the same value. A whole number is
// read exactly when the text is an optional sign and decimal digits of an int. Every
// latitude or longitude written reads back.
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckReal(const std::string& text, char separator) {
  const auto value = RealOfText(text, separator);
  if (!value) return;
  Check(std::isfinite(*value));
  const std::string written = RealText(*value, separator);
  const auto again = RealOfText(written, separator);
  Check(again.has_value());
  // Fifteen significant digits: written again, the text stays the same.
  Check(RealText(*again, separator) == written);
}

// The writer's text of every value the configuration holds (a latitude, a longitude)
// reads back. Near the largest double, fifteen digits round beyond it and do not.
void CheckWritten(double value, char separator) {
  if (!(std::fabs(value) <= 180)) return;
  const std::string written = RealText(value, separator);
  const auto read = RealOfText(written, separator);
  Check(read.has_value());
  Check(RealText(*read, separator) == written);
}

void CheckWhole(const std::string& text) {
  const auto value = WholeOfText(text);
  std::size_t digits = text.size();
  std::string plain = text;
  if (!plain.empty() && (plain[0] == '+' || plain[0] == '-')) {
    plain.erase(0, 1);
    --digits;
  }
  const bool wellFormed = digits > 0 && plain.find_first_not_of("0123456789") == std::string::npos;
  if (!wellFormed) {
    Check(!value);
    return;
  }
  const std::string signedText = text[0] == '-' ? "-" + plain : plain;
  int expected = 0;
  const auto [end, error] =
      std::from_chars(signedText.data(), signedText.data() + signedText.size(), expected);
  Check(value.has_value() == (error == std::errc()));
  if (value) Check(*value == expected && WholeOfText(std::to_string(*value)) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckReal(text, '.');
  CheckReal(text, ',');
  CheckWhole(text);
  if (size >= sizeof(double)) {
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    CheckWritten(value, '.');
    CheckWritten(value, ',');
  }
  return 0;
}
