// The two-way sync of the notes with a calendar collection, free of any network library:
// the collection is reached through CalendarCollection (caldav_client.h over HTTP).
//
// Every decision is three-way: a day's note here, its event on the server, and what both
// had at the last sync (SyncState). A sync runs in two steps, each ending with the state
// on disk, so that a kill at any moment loses nothing and the next sync goes on:
// 1. the server's changes come in: a day changed only there takes the server's text; a
//    day changed on both sides keeps both texts, this device's first, the server's after
//    a marked line (ConflictMarker); an event deleted there removes the note only when
//    the note did not change here since; an all-day event another client made is added
//    to its day's note and carried under the day's own event from then on;
// 2. the changes here go out, every write conditional (If-Match the last ETag, or
//    If-None-Match: * for a new day); a server that changed meanwhile (412) is read again
//    in another round, never overwritten.
#pragma once

#include <ctime>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "day_notes.h"
#include "sync_state.h"

// A failure of the sync with its reason, ready to show ("offline" kinds and others).
class SyncError : public std::runtime_error {
 public:
  // Missing: the server has no such calendar or item (404 or 410).
  enum class Kind { Offline, Refused, Server, Missing };
  SyncError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The line between the two texts of a day changed on both sides: the same line as the
// window's save writes, so that one search finds every such day.
inline constexpr const char* ConflictMarker = NoteConflictMarker;

struct RemoteItem {
  std::string Href;  // the path of the item on the server
  std::string ETag;
};

struct RemoteChanges {
  bool Complete = false;   // Items is the whole collection, not changes since the token
  bool Unchanged = false;  // nothing changed since the state's token or ctag
  std::vector<RemoteItem> Items;     // changed items (or all of them)
  std::vector<std::string> Removed;  // hrefs removed since the token
  std::string Token, CTag;           // to keep for the next sync
};

struct RemoteData {
  std::string Href, ETag, CalendarData;
};

enum class WriteOutcome {
  Done,        // written; ETag is the new one when the server said it
  Conflict,    // 412: the item is not what the condition named
  Missing,     // 404 on a delete: already gone
};

struct WriteResult {
  WriteOutcome Outcome = WriteOutcome::Done;
  std::string ETag;
};

// A calendar collection. Every function throws SyncError when the server cannot be
// reached or answers something it should not.
class CalendarCollection {
 public:
  virtual ~CalendarCollection() = default;
  // The collection's address (to tell whether the state's records are its own).
  virtual std::string Address() const = 0;
  // What changed since the token (or ctag) of the last sync; with an empty or refused
  // token, the whole collection.
  virtual RemoteChanges ChangesSince(const std::string& token, const std::string& ctag) = 0;
  // The calendar data of these items; an item that went meanwhile is left out.
  virtual std::vector<RemoteData> Fetch(const std::vector<std::string>& hrefs) = 0;
  // The path of a new item of that file name in the collection.
  virtual std::string HrefOf(const std::string& fileName) const = 0;
  // ifMatch empty: If-None-Match: * (create only).
  virtual WriteResult Put(const std::string& href, const std::string& data,
                          const std::string& ifMatch) = 0;
  virtual WriteResult Delete(const std::string& href, const std::string& ifMatch) = 0;
};

struct SyncReport {
  int Received = 0;            // days whose note changed here
  int Sent = 0;                // events written or deleted on the server
  std::set<DayKey> Conflicts;  // days that now hold both texts
  int Waiting = 0;             // days changed here and not yet on the server
  // Days this sync could not send after its rounds, with the reasons, ready to show:
  // a failure of the sync although the rest was done. Empty: none.
  std::string Unsent;
};

// The notes of every notes file of the folder (ExeDir) by day; files are only read.
// Throws FileError when a notes file cannot be read.
std::map<DayKey, std::string> ReadAllNotes();

// One sync of the notes of ExeDir with the collection, the state in `stateFolder`.
// Throws SyncError or FileError with the reason; what was done before stays done and
// recorded, the rest waits for the next sync. Days that could not be sent are named in
// the report's Unsent. `stamp` is the DTSTAMP of events sent.
SyncReport RunSync(CalendarCollection& collection, const std::string& stateFolder,
                   std::time_t stamp);

// The days whose note differs from what the last sync recorded (the "changes waiting").
int CountWaitingChanges(const std::string& stateFolder);
