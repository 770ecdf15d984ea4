#include "day_notes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "config_file.h"
#include "day_index.h"
#include "file_io.h"
#include "number_text.h"
#include "year_tables.h"

std::array<NoteStct, NoteSlots> DayNotes;
std::array<NoteStct, 8> UpcomingNotes;
int UnreadableNotesYear = 0;
std::string UnreadableNotesError;
static std::string MergedNotesFile;  // see TakeMergedNotesFile

namespace {

// Slots 367..373 follow 366 = 31 December: 1 to 7 January of the next year.
constexpr int NextYearSlotBase = 366;
constexpr char Tab = '\t';
constexpr const char* CrLf = "\r\n";

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::size_t TrimmedLength(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && IsBlank(text[n - 1])) --n;
  return n;
}

// The lines of a text one at a time, without copying them: CR LF, a lone CR and a lone
// LF each end a line, and a last line without a line end counts. A file of nothing but
// line ends then costs no memory per line.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ == text_.size(); }
  bool NextLineBeginsWith(char c) const { return !AtEnd() && text_[pos_] == c; }
  // The line at the cursor without its line end; the cursor moves past both.
  std::string_view Take() {
    const std::size_t start = pos_;
    std::size_t end = start;
    while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n') ++end;
    pos_ = end;
    if (pos_ < text_.size()) {
      const bool crLf = text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n';
      pos_ += crLf ? 2 : 1;
    }
    return text_.substr(start, end - start);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// A header candidate: "[" and five more characters once trailing blanks are gone. The
// sixth character is not examined. Day and month are read as the fields of the
// configuration's names are: anything but two decimal digits reads as 0, which no header
// filter accepts.
bool ReadHeader(std::string_view line, int& day, int& month) {
  if (line.empty() || line[0] != '[' || TrimmedLength(line) != 6) return false;
  day = DigitsOfField(line.substr(1, 2), 0);
  month = DigitsOfField(line.substr(3, 2), 0);
  return true;
}

bool AnyDayOfTheYear(int day, int month) {
  return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

bool FirstWeekOfJanuary(int day, int month) { return day >= 1 && day <= 7 && month == 1; }

struct NoteBlock {
  int Slot;
  std::string Text;
};

// The day blocks of a notes file whose headers pass the filter, in file order; every
// line that fits no block is skipped.
std::vector<NoteBlock> ParseNotes(std::string_view content, bool (*accept)(int, int),
                                  int slotBase) {
  std::vector<NoteBlock> blocks;
  LineCursor lines(content);
  while (!lines.AtEnd()) {
    int day = 0, month = 0;
    if (!ReadHeader(lines.Take(), day, month) || !accept(day, month)) continue;
    std::string text;
    bool firstLine = true;
    // A line that begins with "[" ends the block and is examined as a header in turn.
    while (!lines.AtEnd() && !lines.NextLineBeginsWith('[')) {
      const std::string_view line = lines.Take();
      if (line.empty() || line[0] != Tab) continue;
      if (!firstLine) text += CrLf;
      text += line.substr(1);
      firstLine = false;
    }
    text.resize(TrimmedLength(text));
    // The day is not checked against its month: [3104] is DayIndex 122, 1 May.
    if (!text.empty()) blocks.push_back({slotBase + DayIndexOf(day, month), std::move(text)});
  }
  return blocks;
}

// Nothing changes unless the whole file was read. Returns what the file held.
std::optional<std::string> LoadNotesFile(int year, bool (*accept)(int, int), int slotBase) {
  std::optional<std::string> content = ReadFileIfExists(NotesFileName(year), MaxNotesFileBytes);
  if (!content) return content;
  // A later non-empty block of the same day replaces an earlier one.
  for (NoteBlock& block : ParseNotes(*content, accept, slotBase))
    DayNotes[block.Slot] = {1, std::move(block.Text)};
  return content;
}

// What the file of the loaded year held when this copy last read or wrote it (no value:
// no file). Another program that changes the file meanwhile is seen against this.
struct KnownFile {
  int Year = 0;  // 0: nothing known
  std::optional<std::string> Content;
};
KnownFile Known;

// The notes of the days 1..366 in file content, as loading would give them.
std::array<std::string, 367> NotesOfContent(const std::optional<std::string>& content) {
  std::array<std::string, 367> notes;
  if (content) {
    for (NoteBlock& block : ParseNotes(*content, AnyDayOfTheYear, 0))
      notes[block.Slot] = std::move(block.Text);
  }
  return notes;
}

// The notes with the days of the file's new content wherever this copy did not change
// the day since it knew the file; a day changed on both sides keeps this copy's note. No
// value when this copy changed no day: the file's content is then all there is.
std::optional<std::array<NoteStct, NoteSlots>> MergedWithChangedFile(
    const std::optional<std::string>& disk) {
  const auto base = NotesOfContent(Known.Content);
  const auto theirs = NotesOfContent(disk);
  std::array<NoteStct, NoteSlots> merged = DayNotes;
  bool changedHere = false;
  for (int k = 1; k <= 366; ++k) {
    if (DayNotes[k].Text != base[k]) {
      changedHere = true;
    } else {
      merged[k] = {theirs[k].empty() ? 0 : 1, theirs[k]};
    }
  }
  if (!changedHere) return std::nullopt;
  return merged;
}

std::string NotesFileContent(const std::array<NoteStct, NoteSlots>& notes = DayNotes) {
  std::string content;
  for (int k = 1; k <= 366; ++k) {
    const NoteStct& note = notes[k];
    if (note.HasNote == 0) continue;
    int day = 0, month = 0;
    DateOfDayIndex(k, day, month);
    char header[16];
    std::snprintf(header, sizeof header, "[%02d%02d]", day, month);
    content += header;
    content += CrLf;
    for (LineCursor lines(note.Text); !lines.AtEnd();) {
      content += Tab;
      content += lines.Take();
      content += CrLf;
    }
  }
  return content;
}

void ReleaseMoveableList() { std::vector<MRec>().swap(MoveableList); }

std::chrono::sys_days DateOf(int day, int month, int year) {
  return std::chrono::year_month_day{std::chrono::year{year},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}};
}

}  // namespace

std::string NotesFileName(int year) { return ExeDir + "Aq" + std::to_string(year) + ".dat"; }

std::string TrimTrailingBlanks(const std::string& text) {
  return text.substr(0, TrimmedLength(text));
}

void LoadYearNotes(int year) {
  UnreadableNotesYear = 0;
  UnreadableNotesError.clear();
  Known = {};
  try {
    Known = {year, LoadNotesFile(year, AnyDayOfTheYear, 0)};
  } catch (const FileError& error) {
    // Whatever the file holds is unknown: writing the empty table back would destroy it.
    UnreadableNotesYear = year;
    UnreadableNotesError = error.what();
    throw;
  }
}

std::array<NoteStct, 367> ReadYearNotes(int year) {
  std::array<NoteStct, 367> notes;
  const std::optional<std::string> content =
      ReadFileIfExists(NotesFileName(year), MaxNotesFileBytes);
  if (!content) return notes;
  for (NoteBlock& block : ParseNotes(*content, AnyDayOfTheYear, 0))
    notes[block.Slot] = {1, std::move(block.Text)};
  return notes;
}

void LoadNextYearFirstWeek(int year) {
  LoadNotesFile(year + 1, FirstWeekOfJanuary, NextYearSlotBase);
}

void SaveYearNotes(int year) {
  if (year <= 0 || year == UnreadableNotesYear) return;
  const std::string path = NotesFileName(year);
  // A notes file may be a link into a synced or backed-up folder: the file it points to
  // is what the user keeps, and the link stays.
  const std::string real = FollowLinks(path);
  // Another copy of the calendar saving the same year waits here, so that each sees the
  // other's file before it writes its own.
  const FolderLock lock(FolderOf(real));
  // What is on disk now; a file that cannot be read may hold anything and is not
  // replaced.
  const std::optional<std::string> disk = ReadFileIfExists(path, MaxNotesFileBytes);
  std::string content = NotesFileContent();
  std::optional<std::array<NoteStct, NoteSlots>> merged;
  if (year == Known.Year && disk != Known.Content) {
    // Changed by someone else since this copy read or wrote it. A file gone with its
    // folder (an unmounted disk) was not removed by anyone: its notes are not dropped.
    if (!disk && !FileExists(FolderOf(real)))
      throw FileError("Cannot open file \"" + path + "\". No such file or directory");
    merged = MergedWithChangedFile(disk);
    if (!merged) {
      const auto theirs = NotesOfContent(disk);
      for (int k = 1; k <= 366; ++k) DayNotes[k] = {theirs[k].empty() ? 0 : 1, theirs[k]};
      Known.Content = disk;
      return;
    }
    content = NotesFileContent(*merged);
  }
  // Flushing a new copy to disk costs far more than reading the file, and a year that
  // is only looked at already has its file in exactly this form.
  if (disk ? *disk != content : !content.empty()) {
    if (content.empty()) {
      RemoveFileIfExists(real);
    } else {
      WriteFileReplacing(path, content, std::nullopt, Links::Follow);
    }
  }
  // Only what reached the disk changes the notes in memory.
  if (merged) {
    std::copy(merged->begin() + 1, merged->begin() + 367, DayNotes.begin() + 1);
    MergedNotesFile = path;
  }
  if (year != Known.Year) return;
  // A year of long notes is a few hundred kilobytes: copied only when it changed.
  if (content.empty())
    Known.Content.reset();
  else if (Known.Content != content)
    Known.Content = std::move(content);
}

std::string TakeMergedNotesFile() {
  std::string path;
  path.swap(MergedNotesFile);
  return path;
}

void ShutdownEngine() {
  try {
    SaveYearNotes(SelYear);
  } catch (const FileError&) {
    ReleaseMoveableList();  // the program ends either way
    throw;
  }
  ReleaseMoveableList();
}

void FillUpcomingNotes() {
  const std::chrono::sys_days today = DateOf(TodayDay, TodayMonth, TodayYear);
  for (int i = 1; i <= 7; ++i) {
    const std::chrono::year_month_day date{today + std::chrono::days{i}};
    const int k = DayIndexOf(static_cast<int>(static_cast<unsigned>(date.day())),
                             static_cast<int>(static_cast<unsigned>(date.month())));
    // An index before today's is in the next year, whose first week sits after 366.
    UpcomingNotes[i] = DayNotes[k < TodayIndex ? NextYearSlotBase + k : k];
  }
}

void UpdateUpcomingNote(int day, int month, int year) {
  const auto ahead = (DateOf(day, month, year) - DateOf(TodayDay, TodayMonth, TodayYear)).count();
  if (ahead >= 1 && ahead <= 7) UpcomingNotes[ahead] = DayNotes[DayIndexOf(day, month)];
}

void ResetDayNotes() {
  DayNotes.fill({});
  UpcomingNotes.fill({});
  UnreadableNotesYear = 0;
  UnreadableNotesError.clear();
  MergedNotesFile.clear();
  Known = {};
}

std::string NotesFileContentOf(const std::array<NoteStct, 367>& notes) {
  std::array<NoteStct, NoteSlots> slots;
  std::copy(notes.begin(), notes.end(), slots.begin());
  return NotesFileContent(slots);
}
