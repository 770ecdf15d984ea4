#include "day_notes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "config_file.h"
#include "day_index.h"
#include "file_io.h"
#include "note_versions.h"
#include "notes_journal.h"
#include "number_text.h"
#include "year_tables.h"

std::array<NoteStct, NoteSlots> DayNotes;
std::array<NoteStct, 8> UpcomingNotes;
int UnreadableNotesYear = 0;
std::string UnreadableNotesError;
static MergedNotes LastMerge;  // see TakeMergedNotes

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

std::pair<dev_t, ino_t> InodeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

// What the file of the loaded year held when this copy last read or wrote it (no value:
// no file), and the folder it was in. Another program that changes the file meanwhile is
// seen against this, and so is a disk unmounted or another mounted in its place.
struct KnownFile {
  int Year = 0;  // 0: nothing known
  std::optional<std::string> Content;
  std::optional<FolderIdentity> Folder;  // no value: the folder did not exist
  // The file itself (device, inode) as then: a writer that replaces the file by a rename,
  // as this program and most others do, puts a new one there, which is whole.
  std::pair<dev_t, ino_t> Inode{0, 0};
};
KnownFile Known;

std::optional<FolderIdentity> FolderOfNotes(int year) {
  int error = 0;
  try {
    return IdentityOfFolder(FolderOf(FollowLinks(NotesFileName(year))), error);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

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
// the day since it knew the file; a day changed on both sides keeps this copy's note.
// `removed` gets the days whose note the other program removed. No value when this copy
// changed no day: the file's content is then all there is.
std::optional<std::array<NoteStct, NoteSlots>> MergedWithChangedFile(
    const std::optional<std::string>& disk, std::vector<int>& removed) {
  const auto base = NotesOfContent(Known.Content);
  const auto theirs = NotesOfContent(disk);
  std::array<NoteStct, NoteSlots> merged = DayNotes;
  bool changedHere = false;
  removed.clear();
  for (int k = 1; k <= 366; ++k) {
    if (DayNotes[k].Text != base[k]) {
      changedHere = true;
      // Changed on both sides: neither text is dropped unseen. A note removed here gives way
      // to the other's new text, as in the sync.
      const std::string& mine = DayNotes[k].Text;
      if (theirs[k] != base[k] && !theirs[k].empty() && theirs[k] != mine)
        merged[k].Text = mine.empty() ? theirs[k]
                                      : mine + CrLf + NoteConflictMarker + CrLf + theirs[k];
      merged[k].HasNote = merged[k].Text.empty() ? 0 : 1;
    } else {
      merged[k] = {theirs[k].empty() ? 0 : 1, theirs[k]};
      if (!base[k].empty() && theirs[k].empty()) removed.push_back(k);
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
    const std::optional<FolderIdentity> folder = FolderOfNotes(year);
    Known = {year, LoadNotesFile(year, AnyDayOfTheYear, 0), folder, InodeOf(NotesFileName(year))};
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

namespace {

// How long a file written in place must have stood still before anything in it counts: a
// writer that writes in pieces and pauses between them (a slow network folder, an editor
// held up by the disk) shows a shorter file in each pause.
constexpr std::chrono::seconds SettleAge{2};

// The file as this copy last saw it changed by someone else, and when it first saw it so
// (its own clock): a file whose time is not to be trusted (another machine's clock on a
// network folder) stands still long enough once it was seen unchanged for SettleAge.
struct SeenStill {
  std::string Path;
  struct stat Stat {};
  std::chrono::steady_clock::time_point Since;
};
SeenStill Seen;

bool SameFileState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// How long ago the file last changed, by its own time (less than nothing when the clock of
// the machine that wrote it runs ahead).
std::chrono::system_clock::duration AgeOf(const struct stat& st) {
  return std::chrono::system_clock::now() -
         std::chrono::system_clock::time_point(
             std::chrono::duration_cast<std::chrono::system_clock::duration>(
                 std::chrono::seconds(st.st_mtim.tv_sec) +
                 std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

// A file that ends in the middle of a line is still being written: its last line is no
// note.
bool EndsMidLine(const std::optional<std::string>& content) {
  return content && !content->empty() && content->back() != '\n' && content->back() != '\r';
}

// True when the file, as read, stood still for SettleAge: by its modification time, or by
// this copy's own watch of it.
bool StoodStill(const std::string& path, const std::string& content) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || static_cast<std::size_t>(st.st_size) != content.size())
    return false;
  // Another file in its place since this copy knew it, or one where it knew none: put
  // there whole by a rename. (One created in place meanwhile holds nothing this copy knew
  // that it could take away.)
  const std::pair<dev_t, ino_t> inode{st.st_dev, st.st_ino};
  if (Known.Inode.second == 0 || inode != Known.Inode) return true;
  const auto now = std::chrono::steady_clock::now();
  if (Seen.Path != path || !SameFileState(Seen.Stat, st)) Seen = {path, st, now};
  return AgeOf(st) >= SettleAge || now - Seen.Since >= SettleAge;
}

// The notes files as this process last wrote them, or took them whole, by path (the sync
// runs on a thread of its own). A file still so, or put in their place by a rename since,
// holds nothing half written; one written in place since counts once it stood still.
std::mutex MarksMutex;
std::map<std::string, struct stat> Marks;

void MarkFile(const std::string& path) {
  struct stat st {};
  const std::lock_guard<std::mutex> hold(MarksMutex);
  if (::stat(path.c_str(), &st) == 0)
    Marks[path] = st;
  else
    Marks.erase(path);
}

// True when the file, as `st` gives it, may be taken at once: it is as this process left
// it, another file took its place whole, or this process never knew it.
bool TakenAtOnce(const std::string& path, const struct stat& st) {
  const std::lock_guard<std::mutex> hold(MarksMutex);
  const auto mark = Marks.find(path);
  if (mark == Marks.end()) return true;
  const struct stat& known = mark->second;
  return known.st_dev != st.st_dev || known.st_ino != st.st_ino || SameFileState(known, st);
}

const std::string NothingWritten =
    " Nothing was written; the notes stay in memory and are saved again at the next save.";

// The texts that a save takes out of the notes other than by the user's own edit here:
// `base` is what this copy knew of the file, `theirs` what the file holds now, `mine` the
// notes here and `result` what the save leaves.
std::vector<JournalEntry> TextsLeaving(const std::array<std::string, 367>& base,
                                       const std::array<std::string, 367>& theirs,
                                       const std::array<NoteStct, NoteSlots>& mine,
                                       const std::array<NoteStct, NoteSlots>& result) {
  std::vector<JournalEntry> entries;
  for (int k = 1; k <= 366; ++k) {
    const std::string& kept = result[k].Text;
    if (mine[k].Text == base[k]) {
      if (!base[k].empty() && base[k] != kept)
        entries.push_back({k, {},
                           kept.empty() ? "removed by another program"
                                        : "replaced by another program",
                           base[k]});
    } else if (!theirs[k].empty() && theirs[k] != base[k] && theirs[k] != kept) {
      entries.push_back({k, {}, "changed by another program while changed here", theirs[k]});
    }
  }
  return entries;
}

// The journal's entries go to disk before the change that needs them.
void Journal(const std::string& path, const std::string& real,
             std::vector<JournalEntry> entries) {
  try {
    AppendToJournal(real, std::move(entries));
  } catch (const FileError& error) {
    throw FileError(std::string(error.what()) + " The notes file \"" + path +
                    "\" is left as it is, since the notes it would lose could not be kept "
                    "first." + NothingWritten);
  }
}

// A file the save would delete or replace must let itself be, in a folder that lets it.
void RefuseUnwritable(const std::string& path, const std::string& real, bool deleting) {
  const std::string action = deleting ? "delete" : "create";
  try {
    RefuseReadOnlyFile(real, action, path);
  } catch (const FileError& error) {
    throw FileError(error.what() + NothingWritten);
  }
  if (::faccessat(AT_FDCWD, FolderOf(real).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    throw FileError("Cannot " + action + " file \"" + path + "\". " + std::strerror(errno));
}

// Puts `content` in the place of the notes file that read as `disk` (no value: none),
// under the folder's lock the caller holds: the previous version kept first, a read-only
// file refused, and nothing replaced or deleted that another program wrote meanwhile
// (FileChangedError). Empty content deletes the file.
void ReplaceNotesFile(const std::string& path, const std::string& real,
                      const std::optional<std::string>& disk, const std::string& content,
                      std::vector<JournalEntry> leaving) {
  RefuseUnwritable(path, real, content.empty());
  Journal(path, real, std::move(leaving));
  if (disk) {
    try {
      KeepPreviousVersion(real, *disk);
    } catch (const FileError& error) {
      throw FileError(std::string(error.what()) + " The notes file \"" + path +
                      "\" is left as it is, since its previous version could not be kept.");
    }
  }
  const auto unchanged = [&] {
    try {
      return ReadFileIfExists(path, MaxNotesFileBytes) == disk;
    } catch (const FileError&) {
      return false;
    }
  };
  if (content.empty()) {
    if (!unchanged())
      throw FileChangedError("Cannot delete file \"" + path + "\". It changed meanwhile.");
    RemoveFileIfExists(real);
  } else {
    WriteFileReplacing(path, content, std::nullopt, Links::Follow, unchanged);
  }
  MarkFile(path);
}

// One read, merge and replace under the folder's lock. Returns true when this copy changed
// nothing and took the file's new content instead (nothing written). Throws
// FileChangedError when another program wrote the file in the meantime.
bool SaveRound(const std::string& path, const std::string& real, bool known,
               std::string& content, std::optional<std::array<NoteStct, NoteSlots>>& merged,
               std::vector<int>& removed) {
  merged.reset();
  removed.clear();
  // What is on disk now; a file that cannot be read may hold anything and is not
  // replaced.
  std::optional<std::string> disk = ReadFileIfExists(path, MaxNotesFileBytes);
  content = NotesFileContent();
  if (known && disk != Known.Content) {
    // Changed by someone else since this copy read or wrote it. What it holds is taken
    // only once it stands still: a file being written in place reads half-written, and
    // every day missing from that half would count as removed.
    disk = ReadSettledFileIfExists(path, MaxNotesFileBytes);
    if (!disk && Known.Content) {
      // Gone from the folder the notes were read from. Whoever removed it, this copy's
      // notes are all that is left of it: the next save writes them as a new file.
      Known.Content.reset();
      throw FileError("Cannot open file \"" + path + "\". " + std::strerror(ENOENT) +
                      "; it was there when Almaquin read it." + NothingWritten);
    }
  }
  std::vector<JournalEntry> leaving;
  if (known && disk != Known.Content) {
    merged = MergedWithChangedFile(disk, removed);
    // A file that ends in the middle of a line is still being written: its last line is no
    // note. One written in place counts only once it stood still for a while, whatever it
    // would change: in a pause of its writer it is whole lines that lack the later days,
    // or the later lines of the last note, which would pass for a note shortened.
    const bool cut = EndsMidLine(disk);
    if (cut || !StoodStill(path, *disk))
      throw FileUnsettledError("Cannot save file \"" + path +
                               "\". Another program is still writing it" +
                               (cut ? " (it ends in the middle of a line)" : "") +
                               "; it is left as it is." + NothingWritten);
    const auto base = NotesOfContent(Known.Content);
    const auto theirs = NotesOfContent(disk);
    if (!merged) {
      std::array<NoteStct, NoteSlots> taken = DayNotes;
      for (int k = 1; k <= 366; ++k) taken[k] = {theirs[k].empty() ? 0 : 1, theirs[k]};
      Journal(path, real, TextsLeaving(base, theirs, DayNotes, taken));
      std::copy(taken.begin() + 1, taken.begin() + 367, DayNotes.begin() + 1);
      Known.Content = disk;
      Known.Inode = InodeOf(path);
      return true;
    }
    leaving = TextsLeaving(base, theirs, DayNotes, *merged);
    content = NotesFileContent(*merged);
  }
  // Flushing a new copy to disk costs far more than reading the file, and a year that
  // is only looked at already has its file in exactly this form.
  if (disk ? *disk == content : content.empty()) {
    // Nothing to write, but the notes here may still give up texts of the file's.
    Journal(path, real, std::move(leaving));
    return false;
  }
  ReplaceNotesFile(path, real, disk, content, std::move(leaving));
  return false;
}

}  // namespace

void SaveYearNotes(int year) {
  if (year <= 0 || year == UnreadableNotesYear) return;
  const std::string path = NotesFileName(year);
  // A notes file may be a link into a synced or backed-up folder: the file it points to
  // is what the user keeps, and the link stays.
  const std::string real = FollowLinks(path);
  const std::string folder = FolderOf(real);
  const bool known = year == Known.Year;
  // A folder gone (an unmounted disk), or another one in its place (the bare mount point,
  // another disk), holds none of the notes read: nothing there is a deletion.
  int folderError = 0;
  const std::optional<FolderIdentity> identity = IdentityOfFolder(folder, folderError);
  if (!identity)
    throw FileError("Cannot open file \"" + path + "\". " + std::strerror(folderError) + "." +
                    NothingWritten);
  if (known && Known.Folder && *identity != *Known.Folder)
    throw FileError("Cannot save file \"" + path + "\". Its folder \"" + folder +
                    "\" is no longer the one its notes were read from (another disk or folder "
                    "is there now)." + NothingWritten);
  // Another copy of the calendar saving the same year holds this lock, so that each sees
  // the other's file before it writes its own; without it nothing is written.
  const FolderLock lock(folder);
  lock.Require(path);
  // Another program that writes the file while this copy saves (it takes no lock) makes
  // the replace give up; the save then reads and merges again.
  constexpr int Rounds = 5;
  std::string content;
  std::optional<std::array<NoteStct, NoteSlots>> merged;
  std::vector<int> removed;
  for (int round = 1;; ++round) {
    try {
      if (SaveRound(path, real, known, content, merged, removed)) {
        Known.Folder = identity;
        return;  // nothing changed here: the file's content is all there is
      }
      break;
    } catch (const FileChangedError& error) {
      if (round == Rounds)
        throw FileError("Cannot save file \"" + path +
                        "\". Another program kept changing it while it was being saved." +
                        NothingWritten);
    }
  }
  // Only what reached the disk changes the notes in memory.
  if (merged) {
    std::copy(merged->begin() + 1, merged->begin() + 367, DayNotes.begin() + 1);
    LastMerge.File = path;
    LastMerge.RemovedDays.insert(LastMerge.RemovedDays.end(), removed.begin(), removed.end());
  }
  if (!known) return;
  Known.Folder = identity;
  // A year of long notes is a few hundred kilobytes: copied only when it changed.
  Known.Inode = InodeOf(path);
  if (content.empty())
    Known.Content.reset();
  else if (Known.Content != content)
    Known.Content = std::move(content);
}

MergedNotes TakeMergedNotes() {
  MergedNotes merge;
  std::swap(merge, LastMerge);
  std::sort(merge.RemovedDays.begin(), merge.RemovedDays.end());
  merge.RemovedDays.erase(std::unique(merge.RemovedDays.begin(), merge.RemovedDays.end()),
                          merge.RemovedDays.end());
  return merge;
}

std::string TakeMergedNotesFile() { return TakeMergedNotes().File; }

std::string RecoveryFolder() {
  // The XDG base directories: a relative value is to be ignored.
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string base;
  if (state != nullptr && state[0] == '/') {
    base = state;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : "") + "/.local/state";
  }
  return base + "/almaquin/";
}

std::string WriteRecoveryNotes(int year) {
  const std::string folder = RecoveryFolder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error)
    throw FileError("Cannot create folder \"" + folder + "\". " + error.message());
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  std::string path;
  for (int n = 0; path.empty() || FileExists(path); ++n) {
    path = folder + "Aq" + std::to_string(year) + "-unsaved-" + stamp;
    if (n > 0) path.append("-").append(std::to_string(n));
    path.append(".dat");
  }
  WriteFileReplacing(path, NotesFileContent(), 0600u);
  return path;
}

std::vector<std::string> RecoveredNotesFiles() {
  std::vector<std::string> files;
  const std::string folder = RecoveryFolder();
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.starts_with("Aq") && name.ends_with(".dat") &&
          name.find("-unsaved-") != std::string::npos)
        files.push_back(folder + name);
    }
    ::closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

void FillUpcomingNotes() {
  const std::chrono::sys_days today =
      DateOf(Selection.TodayDay, Selection.TodayMonth, Selection.TodayYear);
  for (int i = 1; i <= 7; ++i) {
    const std::chrono::year_month_day date{today + std::chrono::days{i}};
    const int k = DayIndexOf(static_cast<int>(static_cast<unsigned>(date.day())),
                             static_cast<int>(static_cast<unsigned>(date.month())));
    // An index before today's is in the next year, whose first week sits after 366.
    UpcomingNotes[i] = DayNotes[k < Selection.TodayIndex ? NextYearSlotBase + k : k];
  }
}

void UpdateUpcomingNote(int day, int month, int year) {
  const auto ahead = (DateOf(day, month, year) -
                      DateOf(Selection.TodayDay, Selection.TodayMonth, Selection.TodayYear))
                         .count();
  if (ahead >= 1 && ahead <= 7) UpcomingNotes[ahead] = DayNotes[DayIndexOf(day, month)];
}

void ResetDayNotes() {
  DayNotes.fill({});
  UpcomingNotes.fill({});
  UnreadableNotesYear = 0;
  UnreadableNotesError.clear();
  LastMerge = {};
  Known = {};
}

std::string NotesFileContentOf(const std::array<NoteStct, 367>& notes) {
  std::array<NoteStct, NoteSlots> slots;
  std::copy(notes.begin(), notes.end(), slots.begin());
  return NotesFileContent(slots);
}

std::array<NoteStct, 367> NotesOfFileContent(const std::string& content) {
  std::array<NoteStct, 367> notes;
  for (NoteBlock& block : ParseNotes(content, AnyDayOfTheYear, 0))
    notes[block.Slot] = {1, std::move(block.Text)};
  return notes;
}

namespace {

// The change of UpdateYearNotesFile on a file read whole, under the folder's lock.
void UpdateSettledNotesFile(const std::string& path, const std::string& real,
                            const std::optional<std::string>& disk,
                            const std::function<bool(std::array<NoteStct, 367>& notes)>& change,
                            const std::function<std::string(const std::string& now)>& why) {
  std::array<NoteStct, 367> notes;
  if (disk)
    for (NoteBlock& block : ParseNotes(*disk, AnyDayOfTheYear, 0))
      notes[block.Slot] = {1, std::move(block.Text)};
  const std::array<NoteStct, 367> before = notes;
  if (!change(notes)) return;
  const std::string content = NotesFileContentOf(notes);
  if (disk ? *disk == content : content.empty()) return;
  std::vector<JournalEntry> leaving;
  for (int k = 1; k <= 366; ++k) {
    if (before[k].Text.empty() || before[k].Text == notes[k].Text) continue;
    leaving.push_back({k,
                       {},
                       why                     ? why(notes[k].Text)
                       : notes[k].Text.empty() ? "removed by the sync"
                                               : "replaced by the sync",
                       before[k].Text});
  }
  ReplaceNotesFile(path, real, disk, content, std::move(leaving));
}

}  // namespace

std::function<void(std::chrono::milliseconds)> UnsettledNotesWait =
    [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };

namespace {

// Reads the notes file for a writer other than the window (the sync), and hands it to
// `then` once it can be taken whole: a file being written in place reads half-written,
// and whatever acts on the other half's days as missing would drop them. It is taken once
// it ends with a whole line and, when written in place since this process knew it, stood
// still. Not being the window, such a reader can wait for that; `hold` gives what it holds
// while it reads and while `then` runs (the folder's lock), let go in the pauses.
template <typename Hold, typename Then>
void WithWholeNotesFile(const std::string& path, const Hold& hold, const std::string& action,
                        const Then& then) {
  constexpr int SettleTries = 20;
  // The file's state as this reader saw it last, and since when (its own clock): a file
  // whose time is not to be trusted stands still once it was seen unchanged for long enough.
  std::optional<struct stat> watched;
  auto watchedSince = std::chrono::steady_clock::now();
  for (int attempt = 1;; ++attempt) {
    std::chrono::milliseconds pause{0};
    {
      [[maybe_unused]] const auto held = hold();
      const std::optional<std::string> disk = ReadSettledFileIfExists(path, MaxNotesFileBytes);
      struct stat st {};
      const bool cut = EndsMidLine(disk);
      const bool present = disk && ::stat(path.c_str(), &st) == 0 &&
                           static_cast<std::size_t>(st.st_size) == disk->size();
      const auto now = std::chrono::steady_clock::now();
      if (present && (!watched || !SameFileState(*watched, st))) {
        watched = st;
        watchedSince = now;
      }
      const bool still = AgeOf(st) >= SettleAge || now - watchedSince >= SettleAge;
      if (!disk || (!cut && present && (TakenAtOnce(path, st) || still))) {
        if (disk) MarkFile(path);
        then(disk);
        return;
      }
      if (attempt >= SettleTries)
        throw FileUnsettledError(
            "Cannot " + action + " file \"" + path + "\". Another program is still writing it" +
            (cut ? " (it ends in the middle of a line)" : "") + "; it is left as it is.");
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(SettleAge - AgeOf(st));
      pause = std::clamp(left, std::chrono::milliseconds(50), std::chrono::milliseconds(500));
    }
    UnsettledNotesWait(pause);
  }
}

}  // namespace

std::array<NoteStct, 367> ReadWholeYearNotes(int year) {
  std::array<NoteStct, 367> notes;
  WithWholeNotesFile(
      // A read changes nothing: it needs no lock.
      NotesFileName(year), [] { return 0; }, "read",
      [&](const std::optional<std::string>& content) {
        if (content) notes = NotesOfFileContent(*content);
      });
  return notes;
}

void UpdateYearNotesFile(int year,
                         const std::function<bool(std::array<NoteStct, 367>& notes)>& change,
                         const std::function<std::string(const std::string& now)>& why) {
  const std::string path = NotesFileName(year);
  const std::string real = FollowLinks(path);
  WithWholeNotesFile(
      path,
      [&] {
        auto lock = std::make_unique<FolderLock>(FolderOf(real));
        lock->Require(path);
        return lock;
      },
      "save",
      [&](const std::optional<std::string>& disk) {
        UpdateSettledNotesFile(path, real, disk, change, why);
      });
}