/*
 * Reads and writes the sync settings file of a notes folder as CR LF "key=value" lines, and
 * normalises the server address the client uses. ReadSyncSettings takes each known value trimmed;
 * WriteSyncSettings writes the four known keys first and then appends every other line of the old
 * file, so keys it does not know survive a rewrite. OneLine and Trimmed keep a value from spilling
 * into another line or carrying stray blanks.
 */
#include "sync_settings.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "config_file.h"
#include "file_io.h"

namespace {

// A few lines of text: anything larger is not a Sync.ini.
constexpr std::size_t MaxSyncSettingsBytes = 64 * 1024;

// Both ends are trimmed of isspace characters; an all-blank text ends with first == last and
// yields "".
std::string Trimmed(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

// The part before the first '=', lower-cased, so "URL=x" and "url=x" both give "url"; a line with
// no '=' yields the whole line lower-cased.
std::string KeyOf(const std::string& line) {
  std::string key = line.substr(0, line.find('='));
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

// The keys WriteSyncSettings writes itself, lower-cased to match KeyOf; old lines with these keys
// are dropped so no key appears twice.
const char* const KnownKeys[] = {"url", "user", "enabled", "plainhttphost"};

// No line break can reach a value: it would end the line and start another setting.
std::string OneLine(const std::string& value) {
  std::string line;
  for (const char c : value)
    if (c != '\r' && c != '\n' && c != '\0') line += c;
  return line;
}

}  // namespace

SyncSettings ReadSyncSettings(const std::string& folder) {
  SyncSettings settings;
  const std::optional<std::string> content =
      ReadFileIfExists(folder + SyncSettingsFileName, MaxSyncSettingsBytes);
  if (!content) return settings;
  const std::vector<std::string> lines = ConfigLinesOf(*content);
  settings.Url = Trimmed(ValueOf(lines, "Url"));
  settings.User = Trimmed(ValueOf(lines, "User"));
  // Only exactly "1" (after trimming) turns sync on; "yes", "true" or an absent key all leave it
  // off.
  settings.Enabled = Trimmed(ValueOf(lines, "Enabled")) == "1";
  settings.PlainHttpHost = Trimmed(ValueOf(lines, "PlainHttpHost"));
  return settings;
}

void WriteSyncSettings(const std::string& folder, const SyncSettings& settings) {
  const std::string path = folder + SyncSettingsFileName;
  // Known keys come first, in a fixed order, followed by the old file's other lines in their old
  // order.
  std::vector<std::string> lines = {"Url=" + OneLine(settings.Url),
                                    "User=" + OneLine(settings.User),
                                    std::string("Enabled=") + (settings.Enabled ? "1" : "0")};
  // An empty PlainHttpHost is left out rather than written as an empty value.
  if (!settings.PlainHttpHost.empty())
    lines.push_back("PlainHttpHost=" + OneLine(settings.PlainHttpHost));
  if (const std::optional<std::string> old = ReadFileIfExists(path, MaxSyncSettingsBytes)) {
    for (const std::string& line : ConfigLinesOf(*old)) {
      const std::string key = KeyOf(line);
      // Empty lines are skipped, as are old lines of a known key, whose fresh values are already
      // in lines.
      if (line.empty() || std::find(std::begin(KnownKeys), std::end(KnownKeys), key) !=
                              std::end(KnownKeys))
        continue;
      lines.push_back(line);
    }
  }
  WriteFileReplacing(path, JoinLinesCrLf(lines), std::nullopt, Links::Follow);
}

std::string NormalisedUrl(const std::string& url) {
  std::string address = Trimmed(url);
  if (address.empty()) return address;
  if (address.find("://") == std::string::npos) address = "https://" + address;
  return address;
}
