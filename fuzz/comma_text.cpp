// Comma text both ways. The input is read as a comma text, and also taken as a list of
// items separated by NUL bytes (an item cannot hold a NUL: a NUL ends every text).
// For a list whose last item is not empty, writing and reading gives the list back; the
// exception is the empty last item, which a trailing comma cannot express.
#include "comma_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckRoundTrip(const std::vector<std::string>& items) {
  if (items.empty() || items.back().empty()) return;
  Check(ItemsOfCommaText(CommaTextOf(items)) == items);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  CheckRoundTrip(ItemsOfCommaText(input));

  std::vector<std::string> items(1);
  for (const char c : input) {
    if (c == '\0')
      items.emplace_back();
    else
      items.back() += c;
  }
  CheckRoundTrip(items);
  return 0;
}
