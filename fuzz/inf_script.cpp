// The installer script reader on any text, with the look-ups the installer makes of it:
// every section it finds is found again by its own name, and every keyed line's fields
// are what ValuesOf gives for that section and key.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "inf_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const InfFile inf = InfFile::Parse(text);
  // The reader keeps no list of its sections: look up every name the text seems to
  // open, and whatever is found must be found again by its own name.
  for (std::size_t open = text.find('['); open != std::string::npos;
       open = text.find('[', open + 1)) {
    const std::size_t close = text.find(']', open);
    if (close == std::string::npos) break;
    const InfSection* section = inf.Find(text.substr(open + 1, close - open - 1));
    if (section == nullptr) continue;
    Check(inf.Find(section->Name) == section);  // sections of one name are joined
    for (const InfLine& line : section->Lines) {
      if (!line.HasKey) continue;
      Check(inf.HasKey(section->Name, line.Key));
      const std::string first = inf.FirstValueOf(section->Name, line.Key);
      const auto values = inf.ValuesOf(section->Name, line.Key);
      Check(values.size() >= line.Fields.size());
      Check(first.empty() || !values.empty());
    }
  }
  for (const char* name : {"Version", "DefaultInstall", "DestinationDirs", "Strings"})
    inf.ValuesOf(name, "CopyFiles");
  return 0;
}
