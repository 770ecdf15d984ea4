// Finding the days whose note holds a text, in every notes file of the notes folder
// (ExeDir): the files Aq<year>.dat of the years 1583..9999 and nothing else. A search
// only reads; it never writes, renames or deletes a file.
//
// Text is compared without regard to case or accents (text_fold.h), after each note's
// bytes are taken as characters by the one rule of the window (byte_text.h): UTF-8, or
// Windows-1252 when they are not valid UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct FoundNote {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  std::string Line;             // the note's first line that holds the text, in UTF-8
  std::size_t MatchStart = 0;   // bytes of Line before the first match in it
  std::size_t MatchLength = 0;  // bytes of Line that the match covers
};

struct NoteSearchResult {
  std::vector<FoundNote> Found;  // newest day first
  // One entry for each notes file (or the folder) that could not be read: the text of its
  // FileError, which names the file and the reason. The other files are still searched.
  std::vector<std::string> Unreadable;
};

// The notes of one year as the calendar holds them in memory: a search takes them in
// place of that year's file.
struct HeldYearNotes {
  int Year = 0;                        // 0: none
  std::array<std::string, 367> Texts;  // by DayIndex; entry 0 holds none
};

// Keeps what it read of each file, folded, and reads a file again only when it changed
// (another inode, size or time), so that typing costs a look at the folder and a pass
// over the folded notes. One finder serves one thread at a time; ExeDir must not change
// while a search runs.
class NoteFinder {
 public:
  // Every day whose note holds the query (an empty query finds nothing). The days of
  // held.Year come from held, not from its file. cancelled, when given, is asked between
  // files; once it says true the search gives up and returns no value.
  std::optional<NoteSearchResult> Find(const std::string& query, const HeldYearNotes& held,
                                       const std::function<bool()>& cancelled = {});

  // Reads and keeps every notes file that changed, so that the first search is as quick
  // as the next ones (when the find window opens). Returns the files that could not be
  // read, as Find does.
  std::vector<std::string> Keep(const std::function<bool()>& cancelled = {});

  // Bytes of notes text that the finder keeps (the notes and their folded form).
  std::size_t KeptBytes() const;

 private:
  // The notes of one year, one after another, each ended by a NUL that no query holds,
  // so that one pass over a year finds its matches.
  struct KeptYear {
    std::string Path;
    std::string Stamp;   // what a change of the file changes: inode, size, times
    std::string Texts;   // UTF-8
    std::string Folded;  // FoldForSearch of each text
    struct Note {
      int Slot;
      std::uint32_t Text, Folded;  // where it begins in Texts and Folded
    };
    std::vector<Note> Notes;  // DayIndex order
  };
  static KeptYear YearOf(const std::array<std::string, 367>& texts);
  // The kept notes of the year's file, read again when it changed; null when it cannot
  // be read (the reason is added to unreadable) or is gone.
  const KeptYear* Kept(int year, std::vector<std::string>& unreadable);
  static void SearchYear(const KeptYear& kept, int year, const std::string& wanted,
                         std::vector<FoundNote>& found);

  std::map<int, KeptYear> years_;
};

// True for the name of a notes file that a search reads: "Aq" and a year of 1583..9999
// and ".dat"; the year in *year.
bool IsNotesFileName(const std::string& name, int* year = nullptr);
