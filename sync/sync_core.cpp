#include "sync_core.h"

#include <dirent.h>

#include <algorithm>
#include <map>
#include <optional>

#include "byte_text.h"
#include "config_file.h"
#include "date_steps.h"
#include "day_index.h"
#include "day_notes.h"
#include "file_io.h"
#include "names.h"
#include "note_event.h"

namespace {

// Items asked for in one calendar-multiget: a few hundred kilobytes of answer.
constexpr std::size_t FetchBatch = 100;
// A server that changes a day again between our read and our write is read again; a
// server that keeps doing so is left for the next sync.
constexpr int MaxRounds = 3;
// The state reaches the disk at least this often while many events are written, so
// that a kill repeats little.
constexpr int WritesBetweenStateSaves = 100;
// Days named in a message for one reason; the rest are counted.
constexpr std::size_t MaxDaysNamed = 10;

struct YearSlot {
  int Year = 0, Slot = 0;
};

YearSlot YearSlotOf(DayKey key) {
  int y = 0, m = 0, d = 0;
  DateOfDayKey(key, y, m, d);
  return {y, DayIndexOf(d, m)};
}

std::optional<int> YearOfNotesFileName(const std::string& name) {
  if (name.size() != 10 || !name.starts_with("Aq") || !name.ends_with(".dat")) return std::nullopt;
  const std::string digits = name.substr(2, 4);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int year = std::stoi(digits);
  if (!IsCalendarYear(year)) return std::nullopt;
  return year;
}

std::string Combined(const std::string& note, const std::string& added) {
  if (added.empty() || note.find(added) != std::string::npos) return note;
  if (note.empty()) return added;
  return note + "\r\n" + added;
}

// A change to a day's note that the sync wants to write: applied only while the day
// still holds what the sync read, so a note saved meanwhile in the window is not lost.
struct LocalChange {
  DayKey Day;
  std::string Expected, New;
};

// Writes the changes, a year's file at a time under the folder's lock. Returns the days
// written; a year whose file cannot be written keeps its changes waiting, and its
// reason is kept in `error`.
std::set<DayKey> ApplyLocalChanges(const std::vector<LocalChange>& changes, std::string& error) {
  std::map<int, std::vector<const LocalChange*>> byYear;
  for (const LocalChange& change : changes) byYear[YearSlotOf(change.Day).Year].push_back(&change);
  std::set<DayKey> applied;
  for (const auto& entry : byYear) {
    // A structured binding cannot be captured by the lambda below in C++20.
    const std::vector<const LocalChange*>& yearChanges = entry.second;
    try {
      std::vector<DayKey> written;
      UpdateYearNotesFile(entry.first, [&](std::array<NoteStct, 367>& notes) {
        for (const LocalChange* change : yearChanges) {
          NoteStct& note = notes[YearSlotOf(change->Day).Slot];
          if (note.Text != change->Expected) continue;  // saved meanwhile: decided next time
          note = {change->New.empty() ? 0 : 1, change->New};
          written.push_back(change->Day);
        }
        return !written.empty();
      }, [](const std::string& now) -> std::string {
        if (now.empty()) return "removed on the server";
        if (now.find(ConflictMarker) != std::string::npos) return "changed on the server too";
        return "replaced by the server";
      });
      applied.insert(written.begin(), written.end());
    } catch (const FileError& fault) {
      if (error.empty()) error = fault.what();
    }
  }
  return applied;
}

bool ChangedHere(const std::map<DayKey, DayRecord>& records, DayKey day, const std::string& note) {
  const auto record = records.find(day);
  return record == records.end() ? !note.empty() : NoteHash(note) != record->second.Hash;
}

std::set<DayKey> DaysChangedHere(const SyncState& state,
                                 const std::map<DayKey, std::string>& notes) {
  std::set<DayKey> days;
  for (const auto& [day, note] : notes)
    if (ChangedHere(state.Days, day, note)) days.insert(day);
  for (const auto& [day, record] : state.Days)
    if (!notes.contains(day)) days.insert(day);
  return days;
}

// The state on disk, keeping days that the window marked waiting while the sync ran.
void SaveState(const std::string& folder, SyncState& state) {
  const FolderLock lock(folder.empty() ? std::string(".") : folder);
  const SyncState onDisk = ReadSyncState(folder);
  state.Waiting.insert(onDisk.Waiting.begin(), onDisk.Waiting.end());
  WriteSyncState(folder, state);
}

struct ServerChange {
  bool Deleted = false;
  // The day's event became something that is no note: the note stays and goes out
  // again as a new event of its day.
  bool TakenOver = false;
  std::string Note, ETag, Href;
};

struct Adopted {
  std::string Href, ETag, Note;
};

// Two texts of a note are compared as the server holds them: UTF-8, whatever the
// encoding of the notes file.
bool SameNote(const std::string& a, const std::string& b) {
  return a == b || Utf8OfBytes(a) == Utf8OfBytes(b);
}

std::string DayName(DayKey day) {
  int y = 0, m = 0, d = 0;
  DateOfDayKey(day, y, m, d);
  return std::to_string(d) + " " + std::string(MonthNames[m]) + " " + std::to_string(y);
}

// The notes store words its refusals for the window's save; here the notes are on disk
// and it is the server's change that waits.
std::string SyncFileError(std::string what) {
  const std::size_t window = what.find("; the notes stay in memory");
  if (window != std::string::npos)
    what = what.substr(0, window) + ": the server's change waits for the next sync.";
  return what;
}

class SyncRun {
 public:
  SyncRun(CalendarCollection& collection, const std::string& folder, std::time_t stamp)
      : collection_(collection), folder_(folder), stamp_(stamp) {}

  SyncReport Run() {
    state_ = ReadSyncState(folder_);
    if (state_.Collection != collection_.Address()) {
      // Another server or collection: nothing recorded of the old one applies there.
      std::set<DayKey> waiting = std::move(state_.Waiting);
      std::string foundFrom = std::move(state_.FoundFrom);
      state_ = {};
      state_.Collection = collection_.Address();
      state_.FoundFrom = std::move(foundFrom);
      state_.Waiting = std::move(waiting);
    }
    const std::set<DayKey> markedAtStart = state_.Waiting;
    // Each sending is followed by a listing, so that the token kept is one taken after
    // this sync's own writes: a server that reports the difference between two states
    // of the collection then shows every later change, deletions of those events too.
    for (int round = 0;; ++round) {
      notes_ = ReadAllNotes();
      ReceiveServerChanges();
      if (round == MaxRounds || !SendLocalChanges()) break;
    }
    // What is still different here waits for the next sync.
    notes_ = ReadAllNotes();
    state_.Waiting.clear();
    for (const DayKey day : DaysChangedHere(state_, notes_)) state_.Waiting.insert(day);
    report_.Waiting = static_cast<int>(state_.Waiting.size());
    // A day that could not be sent in every round is this sync's failure, with its
    // reason; it waits and goes at the next sync.
    std::map<std::string, std::vector<DayKey>> byReason;
    int strandedDays = 0;
    for (const auto& [day, reason] : failed_) {
      if (!state_.Waiting.contains(day)) continue;
      byReason[reason].push_back(day);
      ++strandedDays;
    }
    std::string stranded;
    for (const auto& [reason, days] : byReason) {
      stranded += stranded.empty() ? "" : "; ";
      for (std::size_t i = 0; i < days.size() && i < MaxDaysNamed; ++i)
        stranded += (i == 0 ? "" : ", ") + DayName(days[i]);
      if (days.size() > MaxDaysNamed)
        stranded += " and " + std::to_string(days.size() - MaxDaysNamed) + " more";
      stranded += " (" + reason + ")";
    }
    if (strandedDays > 0)
      stranded = std::string(strandedDays == 1 ? "A day was" : "Days were") +
                 " not sent to the server: " + stranded +
                 ". The notes stay here and go at the next sync.";
    state_.LastSync = stamp_;
    state_.LastResult = !writeError_.empty() ? writeError_ : stranded;
    // Days marked during the sync are found by the scan above; marks of days since
    // synced are dropped, all but those the window made after the scan.
    SyncState saved = state_;
    {
      const FolderLock lock(folder_.empty() ? std::string(".") : folder_);
      const SyncState onDisk = ReadSyncState(folder_);
      for (const DayKey day : onDisk.Waiting)
        if (!markedAtStart.contains(day) && ChangedHere(state_.Days, day, NoteOf(day)))
          saved.Waiting.insert(day);
      WriteSyncState(folder_, saved);
    }
    if (!writeError_.empty()) throw FileError(writeError_);
    report_.Unsent = stranded;
    return report_;
  }

 private:
  std::string NoteOf(DayKey day) const {
    const auto note = notes_.find(day);
    return note == notes_.end() ? std::string() : note->second;
  }

  void ReceiveServerChanges() {
    const RemoteChanges changes = collection_.ChangesSince(state_.Token, state_.CTag);
    const std::set<std::string> reread = std::move(reread_);
    reread_.clear();
    std::vector<std::string> fetch(reread.begin(), reread.end());
    std::map<DayKey, ServerChange> serverChanges;
    std::map<std::string, DayKey> hrefDays;
    for (const auto& [day, record] : state_.Days) hrefDays[record.Href] = day;
    // An event of the day that is there wins over one of the day that went.
    auto gone = [&](DayKey day, const ServerChange& change) {
      const auto known = serverChanges.find(day);
      if (known == serverChanges.end() || known->second.Deleted) serverChanges[day] = change;
    };
    auto removed = [&](const std::string& href) {
      if (const auto day = hrefDays.find(href); day != hrefDays.end())
        gone(day->second, {true, false, {}, {}, href});
      state_.Others.erase(href);
      state_.Adopting.erase(href);
    };
    if (!changes.Unchanged) {
      std::map<std::string, std::string> listed;
      for (const RemoteItem& item : changes.Items) {
        listed[item.Href] = item.ETag;
        const auto day = hrefDays.find(item.Href);
        const bool known =
            day != hrefDays.end() ? !item.ETag.empty() && state_.Days[day->second].ETag == item.ETag
                                  : state_.Others.contains(item.Href) &&
                                        !item.ETag.empty() && state_.Others[item.Href] == item.ETag;
        if (!known) fetch.push_back(item.Href);
      }
      for (const std::string& href : changes.Removed) removed(href);
      if (changes.Complete) {
        for (const auto& [href, day] : hrefDays)
          if (!listed.contains(href)) removed(href);
        std::erase_if(state_.Others, [&](const auto& other) { return !listed.contains(other.first); });
      }
    }
    std::sort(fetch.begin(), fetch.end());
    fetch.erase(std::unique(fetch.begin(), fetch.end()), fetch.end());

    std::map<DayKey, std::vector<Adopted>> adopted;
    std::set<std::string> fetched;
    for (std::size_t i = 0; i < fetch.size(); i += FetchBatch) {
      const std::vector<std::string> batch(fetch.begin() + i,
                                           fetch.begin() + std::min(fetch.size(), i + FetchBatch));
      for (const RemoteData& item : collection_.Fetch(batch)) {
        fetched.insert(item.Href);
        const CalendarEvent event = ReadCalendarEvent(item.CalendarData);
        const auto recorded = hrefDays.find(item.Href);
        const std::optional<DayKey> own = DayOfNoteEventUid(event.Uid);
        if (event.AllDay && own && *own == event.Day) {
          const auto record = state_.Days.find(event.Day);
          const std::optional<std::uint64_t> last =
              record != state_.Days.end() ? std::optional(record->second.Hash) : std::nullopt;
          serverChanges[event.Day] = {false, false, NoteOfEvent(event, last), item.ETag, item.Href};
          state_.Others.erase(item.Href);
          state_.Adopting.erase(item.Href);
        } else if (event.AllDay && !own && recorded == hrefDays.end()) {
          // A phone's all-day event: it becomes part of the day's note.
          adopted[event.Day].push_back({item.Href, item.ETag, NoteOfEvent(event, std::nullopt)});
        } else {
          // Timed, recurring, of several days, no calendar at all: never ours to change.
          // A note's event made into one of these is that client's now; the note stays.
          if (recorded != hrefDays.end()) gone(recorded->second, {true, true, {}, {}, item.Href});
          state_.Others[item.Href] = item.ETag;
          state_.Adopting.erase(item.Href);
        }
      }
    }
    // What a write found changed and a read then finds gone was deleted on the server
    // meanwhile: the three-way rules of a deletion apply to it.
    for (const std::string& href : reread)
      if (!fetched.contains(href)) removed(href);

    std::vector<LocalChange> localChanges;
    std::map<DayKey, std::optional<DayRecord>> newRecords;
    std::set<DayKey> days;
    for (const auto& [day, change] : serverChanges) days.insert(day);
    for (const auto& [day, list] : adopted) days.insert(day);
    std::map<DayKey, std::vector<Adopted>> adopting;
    for (const DayKey day : days) {
      const std::string here = NoteOf(day);
      const bool changedHere = ChangedHere(state_.Days, day, here);
      std::string result = here;
      const auto change = serverChanges.find(day);
      if (change != serverChanges.end()) {
        const ServerChange& there = change->second;
        if (there.Deleted) {
          if (!changedHere && !there.TakenOver) result.clear();
          newRecords[day] = std::nullopt;
        } else {
          if (!changedHere || here.empty()) {
            if (changedHere && !SameNote(there.Note, here)) report_.Conflicts.insert(day);
            result = there.Note;
          } else if (!SameNote(here, there.Note) && !there.Note.empty()) {
            result = here + "\r\n" + ConflictMarker + "\r\n" + there.Note;
            report_.Conflicts.insert(day);
          }
          if (SameNote(result, here)) result = here;
          newRecords[day] = DayRecord{NoteHash(there.Note), there.ETag, there.Href};
        }
      }
      if (const auto others = adopted.find(day); others != adopted.end()) {
        for (const Adopted& other : others->second) result = Combined(result, other.Note);
        adopting[day] = others->second;
      }
      if (result != here) localChanges.push_back({day, here, result});
    }
    std::string fileError;
    const std::set<DayKey> applied = ApplyLocalChanges(localChanges, fileError);
    if (!fileError.empty() && writeError_.empty()) writeError_ = SyncFileError(fileError);
    bool allApplied = true;
    for (const LocalChange& change : localChanges) {
      if (!applied.contains(change.Day)) {
        allApplied = false;
        newRecords.erase(change.Day);
        adopting.erase(change.Day);
        continue;
      }
      ++report_.Received;
      if (change.New.empty())
        notes_.erase(change.Day);
      else
        notes_[change.Day] = change.New;
    }
    for (const auto& [day, record] : newRecords) {
      if (record)
        state_.Days[day] = *record;
      else
        state_.Days.erase(day);
    }
    // The phone's events whose text the note now holds go once the day's event carries
    // it; the intent is on disk with the token, before any write, so an end between the
    // two steps is finished by the next sync.
    for (const auto& [day, list] : adopting)
      for (const Adopted& other : list) state_.Adopting[other.Href] = {day, other.ETag};
    // A change that could not be written here is reported again by the server next time
    // only if the token stays where it was.
    if (allApplied) {
      state_.Token = changes.Token;
      state_.CTag = changes.CTag;
    }
    SaveState(folder_, state_);
  }

  void Written() {
    ++report_.Sent;
    wrote_ = true;
    if (++writesSinceSave_ >= WritesBetweenStateSaves) {
      SaveState(folder_, state_);
      writesSinceSave_ = 0;
    }
  }

  // The ETag of an item just written by a server that did not say it.
  std::string ETagAfterWrite(const std::string& href, const std::string& etag) {
    if (!etag.empty()) return etag;
    const std::vector<RemoteData> items = collection_.Fetch({href});
    return items.empty() ? std::string() : items.front().ETag;
  }

  // The address of a new event of the day: the first generation whose address no event
  // of another kind holds.
  std::string NewHrefOf(DayKey day) const {
    std::string href;
    for (int generation = 1; generation <= 99; ++generation) {
      href = collection_.HrefOf(NoteEventFileName(day, generation));
      if (!state_.Others.contains(href)) break;
    }
    return href;
  }

  void SendDay(DayKey day, bool changed) {
    const std::string note = NoteOf(day);
    const auto record = state_.Days.find(day);
    if (changed) {
      if (note.empty()) {
        if (record != state_.Days.end()) {
          const WriteResult result = collection_.Delete(record->second.Href, record->second.ETag);
          if (result.Outcome == WriteOutcome::Conflict) {
            reread_.insert(record->second.Href);
            failed_[day] = "changed on the server again while it was sent";
            return;
          }
          state_.Days.erase(record);
          Written();
        }
      } else {
        const std::string href = record != state_.Days.end() ? record->second.Href : NewHrefOf(day);
        const std::string ifMatch = record != state_.Days.end() ? record->second.ETag : "";
        const WriteResult result = collection_.Put(
            href, NoteEventText(day, note, stamp_, NoteEventGeneration(href)), ifMatch);
        if (result.Outcome != WriteOutcome::Done) {
          reread_.insert(href);
          failed_[day] = "changed on the server again while it was sent";
          return;
        }
        state_.Days[day] = {NoteHash(note), ETagAfterWrite(href, result.ETag), href};
        Written();
      }
    }
    // The phone's own events go once the day's event carries their text.
    std::vector<std::pair<std::string, AdoptedEvent>> adopted;
    for (const auto& [href, event] : state_.Adopting)
      if (event.Day == day) adopted.emplace_back(href, event);
    for (const auto& [href, event] : adopted) {
      if (event.ETag.empty()) {
        // Without its ETag a delete could take a later edit of it: it is left.
        state_.Adopting.erase(href);
        continue;
      }
      const WriteResult result = collection_.Delete(href, event.ETag);
      state_.Adopting.erase(href);
      if (result.Outcome == WriteOutcome::Conflict) {
        // Changed again on the phone: read again, and its new text taken in.
        reread_.insert(href);
        continue;
      }
      state_.Others.erase(href);
      Written();
    }
  }

  // Sends what changed here; true when it wrote something or found something to read
  // again, so that another round follows.
  bool SendLocalChanges() {
    wrote_ = false;
    failed_.clear();
    const std::set<DayKey> changed = DaysChangedHere(state_, notes_);
    std::set<DayKey> days = changed;
    for (const auto& [href, event] : state_.Adopting) days.insert(event.Day);
    try {
      for (const DayKey day : days) {
        try {
          SendDay(day, changed.contains(day));
        } catch (const SyncError& error) {
          // A server that refuses one day may take the others; one that cannot be
          // reached or refuses the user ends the sync.
          if (error.kind() != SyncError::Kind::Server) throw;
          failed_[day] = error.what();
        }
      }
    } catch (...) {
      SaveState(folder_, state_);
      throw;
    }
    SaveState(folder_, state_);
    return wrote_ || !reread_.empty() || !failed_.empty();
  }

  CalendarCollection& collection_;
  std::string folder_;
  std::time_t stamp_;
  SyncState state_;
  std::map<DayKey, std::string> notes_;
  std::set<std::string> reread_;          // items a write found changed: fetched next round
  std::map<DayKey, std::string> failed_;  // days the last sending could not send, and why
  bool wrote_ = false;
  std::string writeError_;
  SyncReport report_;
  int writesSinceSave_ = 0;
};

}  // namespace

std::map<DayKey, std::string> ReadAllNotes() {
  std::map<DayKey, std::string> notes;
  std::vector<int> years;
  const std::string folder = ExeDir.empty() ? std::string("./") : ExeDir;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir))
      if (const std::optional<int> year = YearOfNotesFileName(entry->d_name))
        years.push_back(*year);
    ::closedir(dir);
  } else {
    throw FileError("Cannot open folder \"" + folder + "\".");
  }
  for (const int year : years) {
    // A half-written file would pass its missing days for removed here.
    const std::array<NoteStct, 367> yearNotes = ReadWholeYearNotes(year);
    for (int slot = 1; slot <= 366; ++slot) {
      if (yearNotes[slot].HasNote == 0) continue;
      int day = 0, month = 0;
      DateOfDayIndex(slot, day, month);
      // 29 February of a common year is kept in its file, but no server can hold it.
      if (month == 2 && day == 29 && !IsLeapYear(year)) continue;
      notes[DayKeyOf(year, month, day)] = yearNotes[slot].Text;
    }
  }
  return notes;
}

SyncReport RunSync(CalendarCollection& collection, const std::string& stateFolder,
                   std::time_t stamp) {
  return SyncRun(collection, stateFolder, stamp).Run();
}

int CountWaitingChanges(const std::string& stateFolder) {
  const SyncState state = ReadSyncState(stateFolder);
  std::set<DayKey> days = DaysChangedHere(state, ReadAllNotes());
  days.insert(state.Waiting.begin(), state.Waiting.end());
  return static_cast<int>(days.size());
}
