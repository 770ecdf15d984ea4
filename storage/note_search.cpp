#include "note_search.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>

#include "byte_text.h"
#include "config_file.h"
#include "date_steps.h"
#include "day_index.h"
#include "day_notes.h"
#include "file_io.h"
#include "text_fold.h"

namespace {

constexpr char NoteEnd = '\0';

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// The years of the notes files of the folder; a folder that cannot be listed is named in
// unreadable with its reason.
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

// What changes when a file is replaced (a new inode) or written in place (size, times).
std::string StampOf(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
         std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
         std::to_string(st.st_ctim.tv_nsec);
}

// The day a slot stands for in that year; false for 29 February of a common year, which
// no window shows and no date can select.
bool DateOfSlot(int slot, int year, int& day, int& month) {
  DateOfDayIndex(slot, day, month);
  return !(month == 2 && day == 29 && !IsLeapYear(year));
}

// The row of a note (UTF-8 text and its folded form) whose folded text holds the match.
FoundNote FoundIn(std::string_view text, std::size_t foldedStart, std::size_t foldedLength) {
  auto [start, end] = OriginalSpan(text, foldedStart, foldedLength);
  std::size_t lineStart = start;
  while (lineStart > 0 && !IsLineEnd(text[lineStart - 1])) --lineStart;
  std::size_t lineEnd = start;
  while (lineEnd < text.size() && !IsLineEnd(text[lineEnd])) ++lineEnd;
  end = std::min(end, lineEnd);

  FoundNote found;
  found.Line = std::string(text.substr(lineStart, lineEnd - lineStart));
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
  if (!IsCalendarYear(value)) return false;
  if (year != nullptr) *year = value;
  return true;
}

NoteFinder::KeptYear NoteFinder::YearOf(const std::array<std::string, 367>& texts) {
  KeptYear kept;
  for (int slot = 1; slot <= 366; ++slot) {
    if (texts[slot].empty()) continue;
    const std::string text = Utf8OfBytes(texts[slot]);
    kept.Notes.push_back({slot, static_cast<std::uint32_t>(kept.Texts.size()),
                          static_cast<std::uint32_t>(kept.Folded.size())});
    kept.Texts += text;
    kept.Texts += NoteEnd;
    kept.Folded += FoldForSearch(text);
    kept.Folded += NoteEnd;
  }
  kept.Texts.shrink_to_fit();
  kept.Folded.shrink_to_fit();
  return kept;
}

const NoteFinder::KeptYear* NoteFinder::Kept(int year, std::vector<std::string>& unreadable) {
  const std::string path = NotesFileName(year);
  struct stat st {};
  std::string stamp;
  if (::stat(path.c_str(), &st) == 0) {
    stamp = StampOf(st);
  } else if (errno == ENOENT) {
    years_.erase(year);  // gone since the folder was listed: no notes
    return nullptr;
  }  // else reading it tells why
  auto kept = years_.find(year);
  if (kept != years_.end() && !stamp.empty() && kept->second.Path == path &&
      kept->second.Stamp == stamp)
    return &kept->second;
  if (kept != years_.end()) years_.erase(kept);
  std::array<std::string, 367> texts;
  try {
    std::array<NoteStct, 367> notes = ReadYearNotes(year);
    for (int slot = 1; slot <= 366; ++slot) texts[slot] = std::move(notes[slot].Text);
  } catch (const FileError& error) {
    unreadable.push_back(error.what());
    return nullptr;
  }
  KeptYear fresh = YearOf(texts);
  fresh.Path = path;
  fresh.Stamp = stamp;
  return &years_.emplace(year, std::move(fresh)).first->second;
}

void NoteFinder::SearchYear(const KeptYear& kept, int year, const std::string& wanted,
                            std::vector<FoundNote>& found) {
  const std::size_t ofOtherYears = found.size();
  const std::string& folded = kept.Folded;
  // glibc's memmem, a two-way search with vector instructions: several times quicker
  // here than std::string::find and std::boyer_moore_horspool_searcher.
  const auto search = [&](std::size_t from) -> std::size_t {
    const void* at =
        ::memmem(folded.data() + from, folded.size() - from, wanted.data(), wanted.size());
    return at == nullptr ? std::string::npos
                         : static_cast<std::size_t>(static_cast<const char*>(at) - folded.data());
  };
  for (std::size_t offset = search(0); offset != std::string::npos;) {
    // The note that holds the match: the last one that begins at or before it.
    const auto note = std::prev(
        std::upper_bound(kept.Notes.begin(), kept.Notes.end(), offset,
                         [](std::size_t o, const KeptYear::Note& n) { return o < n.Folded; }));
    const auto next = std::next(note);
    const std::size_t textEnd = next != kept.Notes.end() ? next->Text - 1 : kept.Texts.size() - 1;
    const std::size_t foldedEnd = next != kept.Notes.end() ? next->Folded - 1 : folded.size() - 1;
    int day = 0, month = 0;
    if (DateOfSlot(note->Slot, year, day, month)) {
      const std::string_view text(kept.Texts.data() + note->Text, textEnd - note->Text);
      FoundNote row = FoundIn(text, offset - note->Folded, wanted.size());
      row.Year = year;
      row.Month = month;
      row.Day = day;
      found.push_back(std::move(row));
    }
    // One row a day: the search goes on with the next note.
    offset = search(foldedEnd + 1);
  }
  // Newest first.
  std::reverse(found.begin() + static_cast<std::ptrdiff_t>(ofOtherYears), found.end());
}

std::optional<NoteSearchResult> NoteFinder::Find(const std::string& query,
                                                 const HeldYearNotes& held,
                                                 const std::function<bool()>& cancelled) {
  NoteSearchResult result;
  const std::string wanted = FoldForSearch(query);
  // A NUL would reach from one note into the next.
  if (wanted.empty() || wanted.find(NoteEnd) != std::string::npos) return result;

  std::set<int> years = NotesYearsOf(ExeDir, result.Unreadable);
  if (held.Year != 0) years.insert(held.Year);
  for (auto y = years.rbegin(); y != years.rend(); ++y) {
    if (cancelled && cancelled()) return std::nullopt;
    if (*y == held.Year) {
      SearchYear(YearOf(held.Texts), *y, wanted, result.Found);
    } else if (const KeptYear* kept = Kept(*y, result.Unreadable)) {
      SearchYear(*kept, *y, wanted, result.Found);
    }
  }
  // Files that went away take their notes out of memory too.
  std::erase_if(years_, [&](const auto& kept) { return years.count(kept.first) == 0; });
  return result;
}

std::vector<std::string> NoteFinder::Keep(const std::function<bool()>& cancelled) {
  std::vector<std::string> unreadable;
  const std::set<int> years = NotesYearsOf(ExeDir, unreadable);
  for (auto y = years.rbegin(); y != years.rend(); ++y) {
    if (cancelled && cancelled()) break;
    Kept(*y, unreadable);
  }
  std::erase_if(years_, [&](const auto& kept) { return years.count(kept.first) == 0; });
  return unreadable;
}

std::size_t NoteFinder::KeptBytes() const {
  std::size_t bytes = 0;
  for (const auto& [year, kept] : years_)
    bytes += kept.Texts.capacity() + kept.Folded.capacity() +
             kept.Notes.capacity() * sizeof(KeptYear::Note);
  return bytes;
}
