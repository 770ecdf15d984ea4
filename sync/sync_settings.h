// Sync.ini beside Almaquin.ini: where the notes are synced. Lines "key=value", CR LF,
// written with the project's safe replace, so that a script can write it too:
//   Url=      the calendar collection, or a server or principal to discover it from
//   User=     the user name on that server
//   Enabled=  1 to sync, 0 (or no file) not to
//   PlainHttpHost=  a host name the user allowed plain http for (loopback needs none)
// The password is never in this file.
#pragma once

#include <optional>
#include <string>

inline constexpr const char* SyncSettingsFileName = "Sync.ini";

struct SyncSettings {
  std::string Url;
  std::string User;
  bool Enabled = false;
  std::string PlainHttpHost;
};

// The settings of a folder (ending in '/'); no file: none set, sync off. Unknown lines
// are kept by WriteSyncSettings. Throws FileError when the file exists but cannot be read.
SyncSettings ReadSyncSettings(const std::string& folder);

// Replaces the folder's Sync.ini; lines of keys it does not know are kept. Throws
// FileError, the old file whole.
void WriteSyncSettings(const std::string& folder, const SyncSettings& settings);

// The address as the client uses it: blanks trimmed, "https://" put before an address
// without a scheme. Empty for an empty one.
std::string NormalisedUrl(const std::string& url);
