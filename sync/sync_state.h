// What the last sync left: per day the server's ETag and address of its event and a hash
// of the note as both sides had it then, the collection's sync token and ctag, the
// server's events that are not notes, the days saved since, and the last result. Kept as
// SyncState.dat beside the notes, replaced atomically: an unsent change survives exit,
// kill -9, a lost network and a server error.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string>

inline constexpr const char* SyncStateFileName = "SyncState.dat";

// A day as yyyymmdd, e.g. 20260317.
using DayKey = int;

struct DayRecord {
  std::uint64_t Hash = 0;  // NoteHash of the note both sides had at the last sync
  std::string ETag;        // the server's ETag of its event then; empty: not known
  std::string Href;        // the event's address on the server (its path)
};

// A phone's all-day event whose text the day's note took in: deleted (with that ETag)
// once the day's own event carries the text. Kept from before the first write, so that
// a sync ended between the two finishes it the next time.
struct AdoptedEvent {
  DayKey Day = 0;
  std::string ETag;
};

struct SyncState {
  std::string Collection;  // the collection these records belong to
  std::string FoundFrom;   // the Url= the collection was found from (no search next time)
  std::string Token;       // RFC 6578 sync token; empty: none yet
  std::string CTag;        // the collection's getctag, for servers without sync tokens
  std::map<DayKey, DayRecord> Days;
  std::map<std::string, std::string> Others;     // href -> ETag of events that are no notes
  std::map<std::string, AdoptedEvent> Adopting;  // href -> a phone's event to delete
  std::set<DayKey> Waiting;                      // days saved here since the last sync
  std::time_t LastSync = 0;                      // when the last sync ended; 0: never
  std::string LastResult;                        // "" for success, else the reason
};

// 64-bit FNV-1a of the note as UTF-8 text (Utf8OfBytes), the form a server's text takes
// here, whatever the notes file's encoding; an empty note has the hash of no note.
std::uint64_t NoteHash(const std::string& note);

// The state of a folder (ending in '/'); an absent file is an empty state. Lines that fit
// no rule are skipped. Throws FileError when the file exists but cannot be read.
SyncState ReadSyncState(const std::string& folder);

// Replaces the folder's state file. Throws FileError, the old file whole.
void WriteSyncState(const std::string& folder, const SyncState& state);

// After a save of that day: marks it waiting to be sent, under the folder's lock so
// that a sync writing the state meanwhile keeps it. Throws FileError.
void MarkDayWaiting(const std::string& folder, DayKey day);

// yyyymmdd of a date, and back (false for a key that names no day of the calendar's years).
DayKey DayKeyOf(int year, int month, int day);
bool DateOfDayKey(DayKey key, int& year, int& month, int& day);
