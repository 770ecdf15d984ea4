/*
 * Maps Windows paths and directory numbers to places under the per-user drive folder and guards
 * writes there. DrivePathOf checks the drive letter and root, PathNames splits and vets the names,
 * and ResolveNoCase walks them down matching existing entries regardless of case. LiesWithin and
 * TargetLiesWithin decide, after following links, whether a place stays inside a root.
 */
#include "windows_drive.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "quoted_fields.h"

namespace fs = std::filesystem;

namespace {

// HOME counts only when absolute; next comes the password database entry of the current user, and
// "/" when both fail.
fs::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return "/";
}

fs::path XdgFolder(const char* variable, const char* fallbackBelowHome) {
  // The XDG rules say a relative value is invalid and must be ignored.
  if (const char* value = std::getenv(variable); value != nullptr && *value == '/') return value;
  return HomeFolder() / fallbackBelowHome;
}

bool IsForbiddenInName(unsigned char c) {
  return c < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

}  // namespace

fs::path XdgDataHome() {
  return XdgFolder("XDG_DATA_HOME", ".local/share");
}
fs::path XdgConfigHome() {
  return XdgFolder("XDG_CONFIG_HOME", ".config");
}

fs::path DriveRoot() {
  return XdgDataHome() / "almaquin" / "drive_c";
}

std::optional<std::vector<std::string>> FolderNamesOfDirectoryId(int id) {
  switch (id) {
    case 10:
      return std::vector<std::string>{"windows"};
    case 17:
      return std::vector<std::string>{"windows", "inf"};
    case 24:
      return std::vector<std::string>{};
    default:
      return std::nullopt;
  }
}

std::optional<std::string> WindowsPathOfDirectoryId(int id) {
  const auto names = FolderNamesOfDirectoryId(id);
  if (!names) return std::nullopt;
  // Each folder name is added after a backslash: 17 gives "C:\windows\inf", and 24, with no names,
  // gives "C:" alone.
  std::string path = "C:";
  for (const auto& name : *names) path += "\\" + name;
  return path;
}

std::optional<std::vector<std::string>> PathNames(const std::string& relativePath) {
  std::vector<std::string> names;
  std::string name;
  // Ends the name being built: ".." rejects the whole path, while empty names and "." vanish, so
  // "a//./b/" gives ["a", "b"].
  auto finish = [&]() -> bool {
    if (name == "..") return false;
    if (!name.empty() && name != ".") names.push_back(name);
    name.clear();
    return true;
  };
  for (const char c : relativePath) {
    if (c == '\\' || c == '/') {
      if (!finish()) return std::nullopt;
    } else if (IsForbiddenInName(static_cast<unsigned char>(c))) {
      return std::nullopt;
    } else {
      name += c;
    }
  }
  if (!finish()) return std::nullopt;
  return names;
}

bool SameNameNoCase(const std::string& a, const std::string& b) {
  return LowerAscii(a) == LowerAscii(b);
}

fs::path ResolveNoCase(const fs::path& base, const std::vector<std::string>& names) {
  fs::path path = base;
  for (const auto& name : names) {
    std::error_code error;
    // An entry of exactly this name wins; symlink_status makes a dangling link count as existing
    // rather than being replaced by a case variant.
    if (fs::exists(fs::symlink_status(path / name, error))) {
      path /= name;
      continue;
    }
    // Several entries may differ only in case on this file system; the first in name
    // order wins, so the choice does not depend on the order of the directory.
    std::string found;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
      const std::string entry = it->path().filename().string();
      if (SameNameNoCase(entry, name) && (found.empty() || entry < found)) found = entry;
    }
    // When the folder cannot be listed, for instance because it does not exist yet, the name is
    // kept as written.
    path /= found.empty() ? name : found;
  }
  return path;
}

std::optional<fs::path> DrivePathOf(const std::string& windowsPath, const fs::path& driveRoot) {
  std::string rest = windowsPath;
  // The drive letter must be c or C; "C:" alone leaves an empty rest and maps to the drive root
  // itself.
  if (rest.size() >= 2 && rest[1] == ':') {
    if (LowerAscii(rest.substr(0, 1)) != "c") return std::nullopt;
    rest.erase(0, 2);
  }
  // "C:" alone is the root; anything else must start at the root, and "\\server" is a
  // network path.
  if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') return std::nullopt;
  if (rest.size() >= 2 && (rest[1] == '\\' || rest[1] == '/')) return std::nullopt;
  const auto names = PathNames(rest);
  if (!names) return std::nullopt;
  return ResolveNoCase(driveRoot, *names);
}

bool LiesWithin(const fs::path& path, const fs::path& root) {
  std::error_code error;
  // weakly_canonical follows every link in the existing part, so a link inside root that points
  // elsewhere leaves realPath outside.
  const fs::path realRoot = fs::weakly_canonical(root, error);
  if (error) return false;
  const fs::path realPath = fs::weakly_canonical(path, error);
  if (error) return false;
  auto namesOf = [](const fs::path& p) {
    std::vector<fs::path> names;
    for (const auto& name : p)
      if (!name.empty()) names.push_back(name);  // a trailing '/' gives an empty last name
    return names;
  };
  const auto rootNames = namesOf(realRoot);
  const auto pathNames = namesOf(realPath);
  // Names are compared whole, so /a/bc does not lie within /a/b, as a plain prefix test of the
  // text would say.
  return pathNames.size() >= rootNames.size() &&
         std::equal(rootNames.begin(), rootNames.end(), pathNames.begin());
}

bool TargetLiesWithin(const fs::path& path, const fs::path& root) {
  // The kernel gives up after 40 links; so does this.
  fs::path at = path;
  for (int links = 0; links < 40; ++links) {
    // Each step checks the folder holding the current link before reading it, so a chain that
    // passes through an outside folder is refused.
    if (!LiesWithin(at.parent_path(), root)) return false;
    std::error_code error;
    const auto status = fs::symlink_status(at, error);
    if (error && error != std::errc::no_such_file_or_directory) return false;
    if (!fs::is_symlink(status)) return true;
    const fs::path target = fs::read_symlink(at, error);
    if (error) return false;
    // A relative target is taken from the link's own folder and normalised, folding . and .. steps
    // before the next check.
    at = (target.is_absolute() ? target : at.parent_path() / target).lexically_normal();
  }
  return false;
}

fs::path SystemFolderOf(const fs::path& driveRoot) {
  return ResolveNoCase(driveRoot, {"windows", "system"});
}
