// Number texts of the configuration file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The decimal separator of the user's regional settings (LC_NUMERIC).
char DecimalSeparator();

// General format: at most 15 significant digits, no trailing zeros, a minus sign for
// negative values, the exponent form below 0.0001 in magnitude (1E-5); never "-0".
std::string RealText(double value, char separator = DecimalSeparator());

// The whole text as a real number with that separator, an exponent allowed.
std::optional<double> RealOfText(const std::string& text, char separator = DecimalSeparator());

// The whole text as a decimal whole number with an optional sign: "5x" is no number.
std::optional<int> WholeOfText(const std::string& text);

inline int WholeOfText(const std::string& text, int fallback) {
  return WholeOfText(text).value_or(fallback);
}

// A fixed-width field of a name or a header ("OWMM" of a daylight-saving rule, "DDMM" of
// a notes header): the number its characters spell when every one of them is a decimal
// digit, else the fallback. Unlike WholeOfText, no sign: "+3" and "-1" are no field.
int DigitsOfField(std::string_view field, int fallback);
