// The installer script reader on any text, with the look-ups the installer makes of it:
// every section it reports is found again by its name, and every keyed line's fields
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
  const InfFile inf = InfFile::Parse(std::string(reinterpret_cast<const char*>(data), size));
  for (const InfSection& section : inf.Sections()) {
    Check(inf.Find(section.Name) == &section);  // sections of one name are joined
    for (const InfLine& line : section.Lines) {
      if (!line.HasKey) continue;
      const std::string first = inf.FirstValueOf(section.Name, line.Key);
      const auto values = inf.ValuesOf(section.Name, line.Key);
      Check(values.size() >= line.Fields.size());
      Check(first.empty() || !values.empty());
    }
  }
  for (const char* name : {"Version", "DefaultInstall", "DestinationDirs", "Strings"})
    inf.ValuesOf(name, "CopyFiles");
  return 0;
}
