#include "leftover_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include "config_file.h"
#include "file_io.h"
#include "names.h"
#include "note_versions.h"

namespace {

bool IsYear(const std::string& text, std::size_t at) {
  if (text.size() < at + 4) return false;
  for (std::size_t i = at; i < at + 4; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// "<prefix>dddd<suffix>" exactly.
bool IsNamedForAYear(const std::string& name, std::string_view prefix, std::string_view suffix) {
  return name.size() == prefix.size() + 4 + suffix.size() && name.starts_with(prefix) &&
         name.ends_with(suffix) && IsYear(name, prefix.size());
}

}  // namespace

bool IsOwnFileName(const std::string& name) {
  if (name == ConfigFileName || IsNamedForAYear(name, "Aq", ".dat")) return true;
  // The notes sync's settings and state (sync/), saved the same way.
  if (name == "Sync.ini" || name == "SyncState.dat") return true;
  for (int month = 1; month <= 12; ++month)
    if (IsNamedForAYear(name, MonthNames[month], ".htm")) return true;
  return false;
}

std::vector<std::string> RemoveLeftoverSaves() {
  std::vector<std::string> removed;
  const std::string folder = ExeDir.empty() ? std::string("./") : ExeDir;
  // Earlier versions wrote their copies under "<name>.new<pid>", beside the calendar's own
  // files in its own folder and nowhere else. Such a file may be the user's own copy made
  // by hand: it goes to the versions folder rather than away.
  for (const std::string& name :
       RemoveLeftoverTemporaryFiles(folder, IsOwnFileName, OldTemporaryNames::Included,
                                    VersionsFolderOf(folder + "Aq0000.dat")))
    removed.push_back(folder + name);
  auto sweepVersions = [&](const std::string& file) {
    const std::string versions = VersionsFolderOf(file) + "/";
    for (const std::string& name : RemoveLeftoverTemporaryFiles(versions, IsVersionName))
      removed.push_back(versions + name);
  };
  sweepVersions(folder + "Aq0000.dat");

  // A file kept elsewhere through a link is saved in its own folder: its leftovers lie
  // there, under its own name, and only those are ours to take.
  std::vector<std::string> links;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      struct stat st {};
      if (IsOwnFileName(name) && ::lstat((folder + name).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        links.push_back(folder + name);
    }
    ::closedir(dir);
  }
  for (const std::string& link : links) {
    try {
      const std::string target = FollowLinks(link);
      const std::string targetName = target.substr(target.find_last_of('/') + 1);
      const std::string targetFolder = FolderOf(target) + "/";
      for (const std::string& name : RemoveLeftoverTemporaryFiles(
               targetFolder, [&](const std::string& own) { return own == targetName; }))
        removed.push_back(targetFolder + name);
      if (targetFolder != folder) sweepVersions(target);
    } catch (const FileError&) {
      // A loop of links: nothing was ever saved through it.
    }
  }
  return removed;
}
