#include "note_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>

#include "byte_text.h"
#include "config_file.h"
#include "day_index.h"
#include "day_notes.h"
#include "file_io.h"
#include "text_fold.h"

namespace {

constexpr int FirstYear = 1583;
constexpr int LastYear = 9999;
// How many notes are compared between two questions whether the search is still wanted:
// a few hundred microseconds of work.
constexpr int NotesBetweenChecks = 2048;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The years of the notes files of the folder, or the FileError text of a folder that
// cannot be listed.
std::set<int> NotesYearsOf(const std::string& folder, std::vector<std::string>& unreadable) {
  std::set<int> years;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    // No folder is no notes, as no file is.
    if (errno != ENOENT)
      unreadable.push_back("Cannot read folder \"" + folder + "\". " + std::strerror(errno));
    return years;
  }
  while (const dirent* entry = ::readdir(dir)) {
    int year = 0;
    if (IsNotesFileName(entry->d_name, &year)) years.insert(year);
  }
  ::closedir(dir);
  return years;
}

// The day a slot stands for in that year; false for 29 February of a common year, which
// no window shows and no date can select.
bool DateOfSlot(int slot, int year, int& day, int& month) {
  DateOfDayIndex(slot, day, month);
  return !(month == 2 && day == 29 && !IsLeapYear(year));
}

// The result row of a note whose folded text holds the folded query at foldedStart.
FoundNote FoundIn(const std::string& text, std::size_t foldedStart, std::size_t foldedLength) {
  std::vector<std::uint32_t> origins;
  FoldForSearch(text, &origins);
  // A match may begin or end inside what one character folds to ("s" in "ß"): the
  // whole character is marked.
  const std::size_t start = origins[foldedStart];
  std::size_t after = foldedStart + foldedLength;
  while (after < origins.size() - 1 && origins[after] == origins[after - 1]) ++after;
  std::size_t end = origins[after];

  std::size_t lineStart = start;
  while (lineStart > 0 && !IsLineEnd(text[lineStart - 1])) --lineStart;
  std::size_t lineEnd = start;
  while (lineEnd < text.size() && !IsLineEnd(text[lineEnd])) ++lineEnd;
  end = std::min(end, lineEnd);

  FoundNote found;
  found.Line = text.substr(lineStart, lineEnd - lineStart);
  found.MatchStart = start - lineStart;
  found.MatchLength = end - start;
  return found;
}

}  // namespace

bool IsNotesFileName(const std::string& name, int* year) {
  if (name.size() != 10 || name.compare(0, 2, "Aq") != 0 || name.compare(6, 4, ".dat") != 0)
    return false;
  int value = 0;
  for (std::size_t i = 2; i < 6; ++i) {
    if (!IsDigit(name[i])) return false;
    value = value * 10 + (name[i] - '0');
  }
  if (value < FirstYear || value > LastYear) return false;
  if (year != nullptr) *year = value;
  return true;
}

std::optional<NoteSearchResult> NoteFinder::Find(const std::string& query,
                                                 const HeldYearNotes& held,
                                                 const std::function<bool()>& cancelled) {
  NoteSearchResult result;
  const std::string wanted = FoldForSearch(query);
  if (wanted.empty()) return result;
  const auto stop = [&] { return cancelled && cancelled(); };

  std::set<int> years = NotesYearsOf(ExeDir, result.Unreadable);
  if (held.Year != 0) years.insert(held.Year);

  int sinceCheck = 0;
  const auto search = [&](int year, int slot, const std::string& text, const std::string& folded) {
    const std::size_t at = folded.find(wanted);
    if (at == std::string::npos) return;
    int day = 0, month = 0;
    if (!DateOfSlot(slot, year, day, month)) return;
    FoundNote found = FoundIn(text, at, wanted.size());
    found.Year = year;
    found.Month = month;
    found.Day = day;
    result.Found.push_back(std::move(found));
  };

  for (auto y = years.rbegin(); y != years.rend(); ++y) {
    const int year = *y;
    if (stop()) return std::nullopt;
    if (year == held.Year) {
      for (int slot = 366; slot >= 1; --slot) {
        if (held.Texts[slot].empty()) continue;
        const std::string text = Utf8OfBytes(held.Texts[slot]);
        search(year, slot, text, FoldForSearch(text));
      }
      continue;
    }

    const std::string path = NotesFileName(year);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      // Gone since the folder was listed: no notes. Anything else is read and reported.
      if (errno == ENOENT) {
        years_.erase(year);
        continue;
      }
    }
    const Stamp stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::uint64_t>(st.st_size),
                      st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                      st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
    auto kept = years_.find(year);
    if (kept == years_.end() || kept->second.Path != path || !(kept->second.FileStamp == stamp)) {
      if (kept != years_.end()) years_.erase(kept);
      KeptYear fresh{path, stamp, {}};
      try {
        const std::array<NoteStct, 367> notes = ReadYearNotes(year);
        for (int slot = 1; slot <= 366; ++slot) {
          if (notes[slot].HasNote == 0) continue;
          std::string text = Utf8OfBytes(notes[slot].Text);
          std::string folded = FoldForSearch(text);
          fresh.Notes.push_back({slot, std::move(text), std::move(folded)});
        }
      } catch (const FileError& error) {
        result.Unreadable.push_back(error.what());
        continue;
      }
      kept = years_.emplace(year, std::move(fresh)).first;
    }
    const std::vector<Note>& notes = kept->second.Notes;
    for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
      if (++sinceCheck == NotesBetweenChecks) {
        sinceCheck = 0;
        if (stop()) return std::nullopt;
      }
      search(year, note->Slot, note->Text, note->Folded);
    }
  }
  // Files that went away take their notes out of memory too.
  for (auto kept = years_.begin(); kept != years_.end();) {
    kept = years.count(kept->first) != 0 ? std::next(kept) : years_.erase(kept);
  }
  return result;
}

std::size_t NoteFinder::KeptBytes() const {
  std::size_t bytes = 0;
  for (const auto& [year, kept] : years_)
    for (const Note& note : kept.Notes) bytes += note.Text.capacity() + note.Folded.capacity();
  return bytes;
}
