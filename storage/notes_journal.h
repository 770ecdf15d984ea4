// The notes journal: every note text that leaves a notes file by anything but the user's
// own save in this window (another program's version taken in, a merge, the server sync,
// both sides changed at once) is first appended here, so that it can be taken back.
//
// File: "AqVersions/<notes file name without .dat>.journal" beside the notes file (of the
// file a link points to): AqVersions/Aq2026.journal. Lines end in CR LF, as in the notes
// files. The first line is JournalFirstLine; then, for each text, oldest first:
//
//   [ddmm] yyyy-mm-dd hh:mm:ss.uuuuuu UTC; <why it left>
//   <TAB>first line of the text
//   <TAB>...
//   .
//
// The line "." ends an entry: an entry cut short (a crash while it was appended) has none
// and is not read as a text. Entries older than JournalKeptDays are dropped once the
// oldest is a while past that; their number never counts.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

inline constexpr const char* JournalFirstLine = "Almaquin notes journal 1";
inline constexpr int JournalKeptDays = 90;

struct JournalEntry {
  int Slot = 0;  // DayIndex 1..366
  std::chrono::system_clock::time_point When;
  std::string Reason;
  std::string Text;  // lines joined by CR LF
};

// The journal of a notes file (the real file, links followed).
std::string JournalFileOf(const std::string& notesFile);

// Appends the entries (stamped now, unless When is set) to the journal of the notes file
// and flushes it to disk. Throws FileError naming the journal and the reason when it
// cannot be written, or when the file there is no journal of this program (it is left
// as it is): the change that needed the entries must then not be made.
void AppendToJournal(const std::string& notesFile, std::vector<JournalEntry> entries);

// What a journal file holds: its whole entries, oldest first, and the lines that fit no
// entry (a file damaged in the middle). Foreign: the file is no journal of this program.
struct JournalContent {
  bool Foreign = false;
  int DamagedLines = 0;
  std::vector<JournalEntry> Entries;
};
// No file: no entries. Throws FileError when the file exists but cannot be read.
JournalContent ReadJournal(const std::string& journalFile);

// The clock of the journal's stamps and of its age limit (tests move it).
extern std::function<std::chrono::system_clock::time_point()> JournalClock;

// "yyyy-mm-dd hh:mm:ss UTC" of a moment, as the journal and its readers show it.
std::string JournalMomentText(std::chrono::system_clock::time_point when);

// A text that was in the notes of a year and is not there now: from the journal, or from a
// kept version of the notes file (note_versions.h).
struct RecoverableNote {
  int Slot = 0;
  std::chrono::system_clock::time_point When;  // when it left, or when its version was kept
  std::string Reason;
  std::string Text;
};
struct RecoverableNotes {
  std::vector<RecoverableNote> Notes;  // newest first, each day's text once
  std::string Problem;  // a journal that is foreign, damaged or unreadable, said as such
};
// The texts of the journal and of the kept versions of the notes file (links followed)
// that are not in `now` (the notes of days 1..366 as they stand): neither a day's note
// nor part of it.
RecoverableNotes FindRecoverableNotes(const std::string& notesFile,
                                      const std::array<std::string, 367>& now);
