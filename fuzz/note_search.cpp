// A search text and a notes file of any content (the text is the input up to its first
// line feed, the file the rest), searched in a folder of its own: exactly the days whose
// note holds the text are found, each marked part lies in its line and holds the text,
// and the file is left as it was.
#include "note_search.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "byte_text.h"
#include "engine.h"
#include "temp_folder.h"
#include "text_fold.h"

namespace {

std::optional<TempFolder> folder;
constexpr int Year = 2024;  // a leap year: every slot is a day

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder.emplace();
  ExeDir = folder->Dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t lineFeed = input.find('\n');
  if (lineFeed == std::string::npos) return 0;
  std::string query = Utf8OfBytes(input.substr(0, lineFeed));
  // A text field holds neither line ends nor NUL.
  std::erase_if(query, [](char c) { return c == '\r' || c == '\0'; });
  const std::string content = input.substr(lineFeed + 1);
  const std::string name = "Aq" + std::to_string(Year) + ".dat";
  folder->Write(name, content);

  NoteFinder finder;
  const std::optional<NoteSearchResult> result = finder.Find(query, {});
  Check(result.has_value() && result->Unreadable.empty());
  const std::string wanted = FoldForSearch(query);

  const std::array<NoteStct, 367> notes = ReadYearNotes(Year);
  std::size_t holding = 0;
  for (int k = 1; k <= 366; ++k)
    if (!wanted.empty() &&
        FoldForSearch(Utf8OfBytes(notes[k].Text)).find(wanted) != std::string::npos)
      ++holding;
  Check(result->Found.size() == holding);
  for (const FoundNote& found : result->Found) {
    Check(found.Line.find_first_of("\r\n") == std::string::npos);
    Check(found.MatchStart + found.MatchLength <= found.Line.size());
    Check(FoldForSearch(found.Line.substr(found.MatchStart, found.MatchLength)).find(wanted) !=
          std::string::npos);
  }
  Check(folder->Read(name) == content);
  return 0;
}
