// The registry file reader on any text. A text it accepts is written out in a form that
// reads back as the same registry, and that form is stable: what the installer loads and
// saves again loses nothing more on the next round.
#include "registry_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "file_io.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RegistryFile registry;
  try {
    registry = RegistryFile::FromText(std::string(reinterpret_cast<const char*>(data), size),
                                      "registry.reg");
  } catch (const FileError&) {
    return 0;  // not a registry file: the installer leaves it alone
  }
  const std::string text = registry.Text();
  const RegistryFile again = RegistryFile::FromText(text, "registry.reg");
  Check(again.Text() == text);

  // What the installer does to it: set, read back and delete a value.
  const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Almaquin";
  RegistryFile changed = again;
  changed.SetString(key, "UninstallString", "rundll32.exe setupapi.dll,X \"a\\b\"");
  const RegistryFile reread = RegistryFile::FromText(changed.Text(), "registry.reg");
  Check(reread.StringValue(key, "UninstallString") == "rundll32.exe setupapi.dll,X \"a\\b\"");
  changed.DeleteKey(key);
  changed.Text();
  return 0;
}
