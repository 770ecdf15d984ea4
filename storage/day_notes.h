// The day notes: one free-text note per day, one file Aq<year>.dat per year in ExeDir.
//
// File: for each day with a note, in DayIndex order, a header line "[ddmm]" and then
// every line of the note after one TAB; CR LF after every line; no file for a year
// without notes. Bytes are kept as they are: a note reads back exactly as it was stored.
//
// No fault of the disk loses a stored note:
// - a file is replaced only once its complete new content is on disk, so a failed
//   write leaves the old file whole, and the notes stay in memory;
// - the file of a year whose notes could not be read is neither written back nor
//   deleted while that year is selected or at program end (UnreadableNotesYear).
// Faults travel as FileError (file_io.h), thrown once the engine state is consistent.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct NoteStct {
  int HasNote = 0;   // 1 exactly when Text is not empty
  std::string Text;  // lines joined by CR LF, no trailing white space
};

// 1..366: the selected year by DayIndex; 367..373: 1 to 7 January of the year after
// the start-up year, loaded at start in December for the reminders.
inline constexpr int NoteSlots = 374;
extern std::array<NoteStct, NoteSlots> DayNotes;
// 1..7: copies of the notes of the seven days after today.
extern std::array<NoteStct, 8> UpcomingNotes;

// The year whose notes file exists but could not be read while it is the loaded year,
// else 0. Its notes are shown as none; SaveYearNotes leaves its file alone, so whatever
// is typed for that year is not kept: the note editor should not offer to edit it.
extern int UnreadableNotesYear;
// Why: the FileError text of that reading, naming the file and the reason; else empty.
extern std::string UnreadableNotesError;

// A notes file larger than this is taken as unreadable rather than loaded: a year of
// long daily notes is a few hundred kilobytes.
inline constexpr std::size_t MaxNotesFileBytes = 64u << 20;

// ExeDir + "Aq" + year + ".dat".
std::string NotesFileName(int year);

// The text without its trailing characters of code 32 and below: the form in which a
// note is stored. Bytes of 128 and above are characters of the text and stay.
std::string TrimTrailingBlanks(const std::string& text);

// Reads the year's file into DayNotes 1..366, which the caller has cleared. No file: no
// notes. A file that exists but cannot be read leaves the slots empty, makes the year
// UnreadableNotesYear and throws FileError naming the file and the reason.
void LoadYearNotes(int year);

// Reads 1 to 7 January from the file of the year after the given one into DayNotes
// 367..373 (at start-up in December). Throws FileError, changing nothing, when that
// file exists but cannot be read; the start-up goes on without those reminders.
void LoadNextYearFirstWeek(int year);

// The notes of a year's file by DayIndex (entries 0..366; entry 0 holds none), read as
// LoadYearNotes reads them but without touching DayNotes or UnreadableNotesYear: for a
// reader of years other than the selected one. No file: no notes. Throws FileError
// when the file exists but cannot be read.
std::array<NoteStct, 367> ReadYearNotes(int year);
// The same for a reader that takes a day missing from the file as removed (the sync): a
// file that another program is writing in place is waited for as UpdateYearNotesFile
// waits for it, and then is a FileUnsettledError.
std::array<NoteStct, 367> ReadWholeYearNotes(int year);

// Writes DayNotes 1..366 as the year's file, or deletes the file when no day has a note;
// writes nothing when the file already holds exactly that. Does nothing for a year of 0
// or less and for UnreadableNotesYear. A link is followed: the file it points to is
// written. The version replaced or deleted is kept first (note_versions.h).
//
// Never overwrites what someone else wrote: when another program (another copy of the
// calendar, a sync tool, an editor) changed the file of the loaded year since this copy
// last read or wrote it, the file's days are taken into DayNotes except the days this copy
// changed, which win; a day both changed keeps both texts, this copy's first and the
// other's after NoteConflictMarker. That merge is what is written, and TakeMergedNotes
// tells it. Every text the merge takes out goes to the notes journal first
// (notes_journal.h); a journal that cannot be written fails the save. What the other
// program wrote counts only once the file ends with a line end and, when it was written in
// place rather than put there by a rename, stood still for a while: until then the save
// throws FileUnsettledError. A missing file, a folder gone or another folder in
// its place is a failure, never a deletion of notes.
//
// Nothing is written without the folder's lock: while another holder keeps it the save
// throws FileBusyError, and the caller may try again a moment later.
//
// Throws FileError when the file cannot be read, written or deleted (a read-only file is
// neither); the old file stays as it was, and so do this copy's own notes.
void SaveYearNotes(int year);

// What the last saves merged with another program's changes, to tell the user once: the
// notes file (empty when none) and the days (DayIndex) whose notes the other program
// removed, which the merge dropped. Taking it clears it.
struct MergedNotes {
  std::string File;
  std::vector<int> RemovedDays;
};
MergedNotes TakeMergedNotes();
// The file of TakeMergedNotes alone; taking it clears the whole report.
std::string TakeMergedNotesFile();

// Where the notes go that could not be saved at an end without a user to tell (a signal,
// the session's end, a lost display): $XDG_STATE_HOME/almaquin/ (by default
// ~/.local/state/almaquin/), ending in '/'.
std::string RecoveryFolder();

// Writes DayNotes 1..366 in the notes file's own form as a new file
// "Aq<year>-unsaved-<UTC time>.dat" in RecoveryFolder (made when missing) and returns its
// path. Throws FileError.
std::string WriteRecoveryNotes(int year);

// The files WriteRecoveryNotes left there, for the start-up to tell where they are.
std::vector<std::string> RecoveredNotesFiles();

// Copies the notes of the seven days after today into UpcomingNotes 1..7; today's year
// must be loaded (after the first SelectDate, also when it threw FileError).
void FillUpcomingNotes();

// After the note of a date of the selected year was stored into DayNotes: when that date
// lies 1 to 7 days after today, its note is copied into UpcomingNotes.
void UpdateUpcomingNote(int day, int month, int year);

// Notes back to their start state (for tests).
void ResetDayNotes();

// The file content SaveYearNotes writes for these notes of days 1..366 (entry 0 unused):
// for another writer of the notes files, such as the server sync.
std::string NotesFileContentOf(const std::array<NoteStct, 367>& notes);

// The notes of days 1..366 that a notes file's content holds, read as LoadYearNotes reads
// them (for a kept version of the file).
std::array<NoteStct, 367> NotesOfFileContent(const std::string& content);

// Changes a year's notes file for another writer than the window (the server sync), with
// the window's own safeguards: under the folder's lock, from a settled read; `change`
// edits the notes read and returns false to write nothing. Every text it takes out goes
// to the notes journal first (notes_journal.h), with the reason `why` gives for the day's
// new text (by default the sync's). The replaced version is kept, a read-only file is
// neither replaced nor deleted, and the file is replaced only when nobody wrote it
// meanwhile. A file that ends in the middle of a line, or that was written in place since
// this process last wrote or took it and has not stood still for two seconds, is waited
// for (a few seconds, in pauses of UnsettledNotesWait) and then fails with
// FileUnsettledError. Throws FileError (FileBusyError, FileChangedError), the file left
// as it was.
void UpdateYearNotesFile(int year,
                         const std::function<bool(std::array<NoteStct, 367>& notes)>& change,
                         const std::function<std::string(const std::string& now)>& why = nullptr);

// The pause of UpdateYearNotesFile while the file still changes (a sleep). Tests put a
// step of the writer here instead, or make the file older.
extern std::function<void(std::chrono::milliseconds pause)> UnsettledNotesWait;

// The line between the two texts of a day changed on both sides at once: the text kept
// here above it, the other's below.
inline constexpr const char* NoteConflictMarker =
    "======== changed on another device at the same time: ========";
