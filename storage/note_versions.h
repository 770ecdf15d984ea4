// The previous versions of the notes files: every replace or delete of a year's notes
// file first keeps the version it replaces in a folder beside that file, so a note that a
// merge, another program or a slip of the user removed can be taken back by hand.
//
// Folder: "AqVersions" in the folder of the notes file (of the file a link points to).
// Names: the notes file's name, a dot and the moment the version was replaced, in UTC:
// "Aq2026.dat.20261217-131500.123456". The newest KeptVersions of each file stay.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* VersionsFolderName = "AqVersions";
inline constexpr int KeptVersions = 10;

// The versions folder beside a file (its own folder + VersionsFolderName), without a
// trailing '/'.
std::string VersionsFolderOf(const std::string& file);

// True for a name of a kept version: "<name>.<yyyymmdd-hhmmss.uuuuuu>".
bool IsVersionName(const std::string& name);

// Keeps `content`, what the file holds now, as its newest version (a copy), unless the newest
// kept version holds exactly that already (a save tried again after a failure), and
// removes the oldest beyond KeptVersions. Throws FileError when the version cannot be
// written; removing old versions fails silently.
void KeepPreviousVersion(const std::string& file, const std::string& content);

// The kept versions of a file, oldest first (full paths).
std::vector<std::string> KeptVersionsOf(const std::string& file);
