// The contents file reader on any bytes, beside a small help file: every entry it lists
// has a level the help window can show (1 to 9, as WinHelp contents files have) and no
// line breaks in its title.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ansi_text.h"
#include "help_book.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString contents = TextOfBytes(std::string(reinterpret_cast<const char*>(data), size));
  const HelpBook book = HelpBookOf(QStringLiteral("<html><body><!-- topic 1 --><h2>One</h2>"
                                                  "<!-- topic 2 --><p>Two</p></body></html>"),
                                   contents);
  for (const ContentsLine& line : book.contents) {
    if (line.level < 1 || line.level > 9) std::abort();
    if (line.title.contains(QLatin1Char('\n')) || line.title.contains(QLatin1Char('\r')))
      std::abort();
  }
  return 0;
}
