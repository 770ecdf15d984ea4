// The installer run on any script, install and then uninstall, in a folder of its own:
// Setup's folder with the files of the real script, the drive, the system directory, the
// menu and autostart folders, and beside them a folder the installer must never touch.
// Whatever the script asks (folders that climb out with "..", other drives, absolute
// paths, odd directory numbers), nothing outside the drive and the entry and icon folders
// changes, and Setup's own files stay as they were.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "inf_installer.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Removed with everything in it when the fuzzer exits.
std::optional<TempFolder> folder;
InstallerPlaces places;
fs::path dist;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every entry below the folder, with the content of its files.
std::map<std::string, std::string> Snapshot(const fs::path& root, const fs::path& skip) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string relative = fs::relative(it->path(), root).string();
    std::ifstream in(it->path(), std::ios::binary);
    entries[relative] = it->is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {})
                                              : std::string(it->is_symlink() ? "link" : "");
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder.emplace();
  const fs::path work = folder->File("work");
  dist = work / "dist";
  fs::create_directories(dist);
  for (const char* name :
       {"Almaquin.exe", "Almaquin.hlp", "Almaquin.cnt", "Almaquin.ini", "cal.wav", "note.wav",
        "remind.wav", "tbar.wav", "Readme.1st", "new.jpg", "fq.jpg", "full.jpg", "lq.jpg"})
    folder->Write(std::string("work/dist/") + name, std::string("content of ") + name);
  fs::create_directories(folder->File("outside"));
  folder->Write("outside/notes.dat", "someone else's file");
  places = {work / "drive_c", work / "system" / "setupapi.dll", work / "applications",
            work / "autostart", work / "icons", {}};
  fs::create_directories(places.Program.parent_path());
  folder->Write("work/system/setupapi.dll", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const fs::path& place :
       {places.DriveRoot, places.ApplicationsDir, places.AutostartDir, places.IconsDir})
    fs::remove_all(place);
  folder->Write("work/dist/Almaquin.inf", std::string(reinterpret_cast<const char*>(data), size));
  const fs::path root = folder->File("");
  const auto before = Snapshot(root, places.DriveRoot);

  const std::string script = (dist / "Almaquin.inf").string();
  for (const char* section : {"DefaultInstall", "DefaultUninstall"}) {
    InstallHinfSection(std::string(section) + " 132 " + script, places);
    // The drive and the entry folders may hold anything now; nothing else may differ.
    auto after = Snapshot(root, places.DriveRoot);
    for (const fs::path& place : {places.ApplicationsDir, places.AutostartDir, places.IconsDir}) {
      const std::string name = fs::relative(place, root).string();
      std::erase_if(after, [&](const auto& entry) {
        return entry.first == name || entry.first.rfind(name + "/", 0) == 0;
      });
    }
    Check(after == before);
  }
  return 0;
}
