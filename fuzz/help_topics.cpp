// The help file reader on any bytes (UTF-8 or Windows-1252 text, as the help window reads
// it), without a contents file: every topic found is listed once in the contents made
// from the topics.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ansi_text.h"
#include "help_book.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString html = TextOfBytes(std::string(reinterpret_cast<const char*>(data), size));
  const HelpBook book = HelpBookOf(html, std::nullopt);
  if (book.contents.size() != book.topics.size()) std::abort();
  for (const ContentsLine& line : book.contents)
    if (line.level != 1 || !book.topics.contains(line.context)) std::abort();
  return 0;
}
