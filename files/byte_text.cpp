/*
 * Turns raw bytes into UTF-8 text. IsValidUtf8 checks strict UTF-8, and Utf8OfBytes passes valid
 * input through or else re-reads every byte as Windows-1252. CalendarTextOfBytes applies that
 * conversion, then normalizes line ends and drops control characters.
 */
#include "byte_text.h"

#include <array>
#include <cstdint>

namespace {

// The code points of Windows-1252 for the bytes 0x80..0x9F; the rest is Latin-1.
// clang-format off
constexpr std::array<char16_t, 32> kWindows1252High = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};
// clang-format on

void AppendUtf8(std::string& out, char16_t cp) {
  // A char16_t needs at most three bytes; for example U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29 =
  // 0xA9.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool IsValidUtf8(const std::string& bytes) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const auto b0 = static_cast<std::uint8_t>(bytes[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    std::uint32_t cp = 0;
    // Lead bytes 0xC0 and 0xC1 are rejected because they can only start overlong two-byte forms;
    // 0xF5 and above would exceed U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2, lowest = 0x80, cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3, lowest = 0x800, cp = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4, lowest = 0x10000, cp = b0 & 0x07u;
    } else {
      return false;
    }
    // A sequence cut off by the end of the input is invalid.
    if (n - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto b = static_cast<std::uint8_t>(bytes[i + k]);
      if ((b & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    // This catches overlong three- and four-byte forms: E0 80 80 decodes to 0, below 0x800.
    if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string Utf8OfBytes(const std::string& bytes) {
  // Valid input is returned untouched, so well-formed text costs one scan.
  if (IsValidUtf8(bytes)) return bytes;
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    // The fallback covers the whole string, so a single invalid byte makes even valid multibyte
    // sequences come out as separate Windows-1252 characters.
    AppendUtf8(text, b >= 0x80 && b <= 0x9F ? kWindows1252High[b - 0x80] : char16_t{b});
  }
  return text;
}

std::string CalendarTextOfBytes(const std::string& bytes) {
  const std::string utf8 = Utf8OfBytes(bytes);
  std::string text;
  text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\r') {
      text += '\n';
      // A CR LF pair yields one "\n" by skipping the LF; a lone CR also becomes "\n".
      if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    } else if (c == '\n' || c == '\t' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)) {
      text += c;
    }
  }
  return text;
}
