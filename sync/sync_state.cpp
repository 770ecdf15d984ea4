/*
 * Reads and writes the sync state file: a signature line, then one "Name=" line per scalar and one
 * line per day, other event, adopted event and waiting day, with record fields separated by TABs.
 * Values that would break a line or a field are dropped or blanked on write, and any line that
 * does not parse is skipped on read, so the two stay symmetric. MarkDayWaiting is the
 * read-modify-write a save uses, done under the folder's lock so that it and a sync's write do not
 * lose each other's changes. DayKeyOf and DateOfDayKey map dates to the yyyymmdd integers used as
 * keys.
 */
#include "sync_state.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "byte_text.h"
#include "date_steps.h"
#include "day_index.h"
#include "file_io.h"
#include "fnv_hash.h"

namespace {

constexpr const char* Signature = "AlmaquinSyncState 1";
// A record is some 150 bytes; a lifetime of daily notes is a few megabytes.
constexpr std::size_t MaxStateBytes = 64u << 20;

// Fields are TAB-separated; a value from a server that holds a TAB or a line end could
// shift them, so such a value is not kept (an unknown ETag costs one fetch).
bool Storable(const std::string& value) {
  // A TAB would split a field and a CR, LF or NUL would end the line early, so any of them rejects
  // the whole value.
  for (const char c : value)
    if (c == '\t' || c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

// An unstorable value is written as empty, which the reader takes as "not known".
std::string Clean(const std::string& value) { return Storable(value) ? value : std::string(); }

// Splits at every TAB, keeping empty fields: "a\tb" gives {"a","b"}, "a\t" gives {"a",""} and ""
// gives {""}, so the result is never empty.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = text.find('\t', start);
    fields.push_back(text.substr(start, tab == std::string::npos ? tab : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::optional<DayKey> ReadDayKey(const std::string& text) {
  // Exactly eight digits, then a real calendar date: "20260317" passes, "2026031" and "20260230"
  // do not.
  if (text.size() != 8) return std::nullopt;
  for (const char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  const DayKey key = std::atoi(text.c_str());
  int y = 0, m = 0, d = 0;
  if (!DateOfDayKey(key, y, m, d)) return std::nullopt;
  return key;
}

std::string Hex(std::uint64_t value) {
  char text[20];
  // Zero-padded to 16 lowercase hex digits, matching the fixed width ReadHex demands; the 20-byte
  // buffer holds the 16 digits plus the terminator.
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

std::optional<std::uint64_t> ReadHex(const std::string& text) {
  if (text.size() != 16) return std::nullopt;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 16);
  // Rejects text where strtoull stopped before the 16th character, i.e. any non-hex character.
  if (end != text.c_str() + 16) return std::nullopt;
  return value;
}

std::string Value(const std::string& line, const char* key) {
  const std::string prefix = std::string(key) + "=";
  return line.starts_with(prefix) ? line.substr(prefix.size()) : std::string();
}

}  // namespace

std::uint64_t NoteHash(const std::string& note) {
  return Fnv1a64(Utf8OfBytes(note));
}

// Example: 2026, 3, 17 gives 20260317.
DayKey DayKeyOf(int year, int month, int day) { return year * 10000 + month * 100 + day; }

bool DateOfDayKey(DayKey key, int& year, int& month, int& day) {
  year = key / 10000;
  month = key / 100 % 100;
  day = key % 100;
  // Example: 20260317 splits into 2026, 3 and 17; month 0 or 13 or day 0 fail here.
  if (!IsCalendarYear(year) || month < 1 || month > 12 || day < 1) return false;
  // MonthLength bounds the day, and 29 February additionally needs a leap year, so 20250229 fails
  // while 20240229 passes.
  return day <= MonthLength[month] && !(month == 2 && day == 29 && !IsLeapYear(year));
}

SyncState ReadSyncState(const std::string& folder) {
  SyncState state;
  const std::optional<std::string> content =
      ReadFileIfExists(folder + SyncStateFileName, MaxStateBytes);
  if (!content) return state;
  const std::vector<std::string> lines = SplitLines(*content);
  // A file without the exact signature as its first line is read as an empty state rather than
  // parsed.
  if (lines.empty() || lines[0] != Signature) return state;
  // A later line of the same key overwrites an earlier one; the signature line itself matches no
  // prefix.
  for (const std::string& line : lines) {
    if (line.starts_with("Collection=")) {
      state.Collection = Value(line, "Collection");
    } else if (line.starts_with("FoundFrom=")) {
      state.FoundFrom = Value(line, "FoundFrom");
    } else if (line.starts_with("Token=")) {
      state.Token = Value(line, "Token");
    } else if (line.starts_with("CTag=")) {
      state.CTag = Value(line, "CTag");
    } else if (line.starts_with("LastSync=")) {
      const std::vector<std::string> f = Fields(Value(line, "LastSync"));
      // Fields never returns an empty vector, so f[0] always exists; a non-numeric time reads as
      // 0, meaning never.
      state.LastSync = static_cast<std::time_t>(std::atoll(f[0].c_str()));
      state.LastResult = f.size() > 1 ? f[1] : "";
    } else if (line.starts_with("Day=")) {
      const std::vector<std::string> f = Fields(Value(line, "Day"));
      if (f.size() != 4) continue;
      const std::optional<DayKey> key = ReadDayKey(f[0]);
      const std::optional<std::uint64_t> hash = ReadHex(f[1]);
      // The ETag may be empty (not known), but a record without an href is useless and is dropped.
      if (!key || !hash || f[3].empty()) continue;
      state.Days[*key] = {*hash, f[2], f[3]};
    } else if (line.starts_with("Other=")) {
      const std::vector<std::string> f = Fields(Value(line, "Other"));
      // Stored as "ETag TAB href", keyed by href.
      if (f.size() == 2 && !f[1].empty()) state.Others[f[1]] = f[0];
    } else if (line.starts_with("Adopt=")) {
      const std::vector<std::string> f = Fields(Value(line, "Adopt"));
      if (f.size() != 3 || f[2].empty()) continue;
      if (const std::optional<DayKey> key = ReadDayKey(f[0])) state.Adopting[f[2]] = {*key, f[1]};
    } else if (line.starts_with("Waiting=")) {
      if (const std::optional<DayKey> key = ReadDayKey(Value(line, "Waiting")))
        state.Waiting.insert(*key);
    }
  }
  return state;
}

void WriteSyncState(const std::string& folder, const SyncState& state) {
  // Lines end in CR LF; the order here is the one ReadSyncState expects to find the signature
  // first.
  std::string content = std::string(Signature) + "\r\n";
  content += "Collection=" + Clean(state.Collection) + "\r\n";
  content += "FoundFrom=" + Clean(state.FoundFrom) + "\r\n";
  content += "Token=" + Clean(state.Token) + "\r\n";
  content += "CTag=" + Clean(state.CTag) + "\r\n";
  std::string result = state.LastResult;
  // The reason text is kept readable with blanks in place of line-breaking characters, rather than
  // dropped like the other values.
  for (char& c : result)
    if (c == '\t' || c == '\r' || c == '\n' || c == '\0') c = ' ';
  content += "LastSync=" + std::to_string(static_cast<long long>(state.LastSync)) + "\t" +
             result + "\r\n";
  for (const auto& [key, record] : state.Days) {
    // The href is the record's address and the reader requires it, so a record whose href is empty
    // or unstorable is left out entirely.
    if (!Storable(record.Href) || record.Href.empty()) continue;
    content += "Day=" + std::to_string(key) + "\t" + Hex(record.Hash) + "\t" +
               Clean(record.ETag) + "\t" + record.Href + "\r\n";
  }
  for (const auto& [href, etag] : state.Others) {
    if (!Storable(href) || href.empty()) continue;
    content += "Other=" + Clean(etag) + "\t" + href + "\r\n";
  }
  for (const auto& [href, adopted] : state.Adopting) {
    if (!Storable(href) || href.empty()) continue;
    content +=
        "Adopt=" + std::to_string(adopted.Day) + "\t" + Clean(adopted.ETag) + "\t" + href + "\r\n";
  }
  for (const DayKey key : state.Waiting) content += "Waiting=" + std::to_string(key) + "\r\n";
  WriteFileReplacing(folder + SyncStateFileName, content);
}

void MarkDayWaiting(const std::string& folder, DayKey day) {
  // An empty folder means the current directory, which the lock needs as a real path.
  const FolderLock lock(folder.empty() ? std::string(".") : folder);
  SyncState state = ReadSyncState(folder);
  // Already waiting: nothing changes, so the file is not rewritten.
  if (!state.Waiting.insert(day).second) return;
  WriteSyncState(folder, state);
}
