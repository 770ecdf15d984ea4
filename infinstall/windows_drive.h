// The per-user Windows-style drive that stands in for drive C: of a Windows system, and
// the way Windows paths find their files on it.
//
// The drive is $XDG_DATA_HOME/almaquin/drive_c; its "windows" folder is the Windows
// directory and "windows/inf" the INF directory. Like the Windows file system, the drive
// matches folder and file names without regard to letter case: "progra~1" and "Progra~1"
// are one folder, and the name first written is the one kept.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not an absolute path.
std::filesystem::path XdgDataHome();
// $XDG_CONFIG_HOME, or ~/.config when it is unset or not an absolute path.
std::filesystem::path XdgConfigHome();

// The root of the drive: $XDG_DATA_HOME/almaquin/drive_c.
std::filesystem::path DriveRoot();

// The folders below the drive root that the installer knows by number: 10 the Windows
// directory, 17 the INF directory, 24 the root of the drive itself. No value for others.
std::optional<std::vector<std::string>> FolderNamesOfDirectoryId(int id);
// The same folders as Windows paths, as the installer writes them into registry values:
// "C:\windows", "C:\windows\inf", "C:".
std::optional<std::string> WindowsPathOfDirectoryId(int id);

// The names of a relative path written with either separator; empty names and "." are
// skipped. No value when a name is ".." or holds a character Windows forbids in names
// (< > : " | ? * or a control character), so a path can never climb out of its folder.
std::optional<std::vector<std::string>> PathNames(const std::string& relativePath);

// True when the names are equal regardless of letter case (ASCII letters).
bool SameNameNoCase(const std::string& a, const std::string& b);

// Follows the names down from `base`: each name becomes the existing entry of that name
// regardless of letter case (the entry written exactly so, when there is one), or the
// name as written when nothing of that name exists yet.
std::filesystem::path ResolveNoCase(const std::filesystem::path& base,
                                    const std::vector<std::string>& names);

// The place on the drive of a Windows path "C:\folder\file" or "\folder\file". No value
// for another drive, a network path, a relative path or a path with unsafe names.
std::optional<std::filesystem::path> DrivePathOf(const std::string& windowsPath,
                                                 const std::filesystem::path& driveRoot);

// True when `path` lies inside `root` once every link on the way that exists is followed;
// a path that climbs out through a link to another place is outside.
bool LiesWithin(const std::filesystem::path& path, const std::filesystem::path& root);

// True when a file may be written or deleted at `path` without reaching outside `root`:
// its folder lies within root, and when `path` is a symbolic link, dangling or not, the
// place it leads to lies within root too (links to links are followed).
bool TargetLiesWithin(const std::filesystem::path& path, const std::filesystem::path& root);

// The drive's system folder, windows/system: where the installer keeps a copy of itself
// for the uninstall and for everything else it registers.
std::filesystem::path SystemFolderOf(const std::filesystem::path& driveRoot);
