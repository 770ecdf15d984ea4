/*
 * Writes and reads the journal of note texts that left a notes file, and gathers texts that could
 * be taken back. AppendToJournal renders entries with EntryText, then either starts the file,
 * rewrites it without old entries, or appends and fsyncs. ParseJournal reads the file back for
 * ReadJournal and AppendToJournal, using ReadEntryHead on the head lines that EntryText writes.
 * FindRecoverableNotes adds the notes of the kept versions and lists the texts not found in the
 * current notes.
 */
#include "notes_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "day_index.h"
#include "day_notes.h"
#include "file_io.h"
#include "note_versions.h"

// Replaceable, so stamps and the age limit can be moved; AppendToJournal asks it once per call, so
// every entry without a When gets the same moment.
std::function<std::chrono::system_clock::time_point()> JournalClock = [] {
  return std::chrono::system_clock::now();
};

namespace {

// A journal of many busy months is still far below this.
constexpr std::size_t MaxJournalBytes = std::size_t{512} << 20;
// The old entries go once the oldest is this much past the age kept, so that the journal is
// rewritten once a month at most rather than at every change.
constexpr int PruneSlackDays = 30;

using Clock = std::chrono::system_clock;

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Example: the slot of 17 December, When 2026-12-17 13:15:00.123456 UTC, reason "merge" and text
// "a\r\nb" give "[1712] 2026-12-17 13:15:00.123456 UTC; merge", then "\ta", "\tb" and ".", each
// ended by CR LF. The tab before each text line keeps a text line "." or "[..." from being read as
// an end or a head.
std::string EntryText(const JournalEntry& entry) {
  int day = 0, month = 0;
  DateOfDayIndex(entry.Slot, day, month);
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(entry.When.time_since_epoch()).count();
  char head[32];
  std::snprintf(head, sizeof head, "[%02d%02d] ", day, month);
  std::string text = head;
  text += JournalMomentText(entry.When);
  // The microseconds go before " UTC": the moment sorts and reads as one word.
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(micros % 1000000));
  // size - 4 is where " UTC" begins in what JournalMomentText returns.
  text.insert(text.size() - 4, fraction);
  // A reason is one line.
  std::string reason = entry.Reason;
  std::replace(reason.begin(), reason.end(), '\r', ' ');
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  text += "; " + reason + "\r\n";
  for (const std::string& line : SplitLines(entry.Text)) text += "\t" + line + "\r\n";
  text += ".\r\n";
  return text;
}

// %n stores the offset after "UTC; " only when the whole literal matched, so a line ending early
// leaves used at -1 and is no head. The year is not range-checked; day and month are, before
// DayIndexOf and year_month_day use them.
std::optional<JournalEntry> ReadEntryHead(const std::string& line) {
  int day = 0, month = 0, year = 0, mon = 0, mday = 0, hour = 0, minute = 0, second = 0;
  long micros = 0;
  int used = -1;
  if (std::sscanf(line.c_str(), "[%2d%2d] %4d-%2d-%2d %2d:%2d:%2d.%6ld UTC; %n", &day, &month,
                  &year, &mon, &mday, &hour, &minute, &second, &micros, &used) != 9 ||
      used < 0)
    return std::nullopt;
  if (day < 1 || day > 31 || month < 1 || month > 12 || mon < 1 || mon > 12 || mday < 1 ||
      mday > 31)
    return std::nullopt;
  const std::chrono::sys_days date = std::chrono::year_month_day{
      std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(mon)},
      std::chrono::day{static_cast<unsigned>(mday)}};
  JournalEntry entry;
  entry.Slot = DayIndexOf(day, month);
  entry.When = Clock::time_point(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
               std::chrono::seconds(second) + std::chrono::microseconds(micros);
  entry.Reason = line.substr(static_cast<std::size_t>(used));
  return entry;
}

JournalContent ParseJournal(const std::string& content) {
  JournalContent journal;
  const std::vector<std::string> lines = SplitLines(content);
  // Only the start of its first line: cut short as it was made.
  if (lines.empty() || (std::string(JournalFirstLine) + "\r\n").starts_with(content))
    return journal;
  if (lines[0] != JournalFirstLine) {
    journal.Foreign = true;
    return journal;
  }
  std::optional<JournalEntry> open;
  bool firstLine = true;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.starts_with('[')) {
      // An entry still open was cut short; so was a line here that reads as no head. Both
      // are the ends of appends that a crash stopped, which never held a whole text.
      open = ReadEntryHead(line);
      firstLine = true;
    } else if (line.starts_with('\t') && open) {
      if (!firstLine) open->Text += "\r\n";
      open->Text += line.substr(1);
      firstLine = false;
    } else if (line == "." && open) {
      // An entry without text lines is not kept.
      if (!open->Text.empty()) journal.Entries.push_back(std::move(*open));
      open.reset();
    } else if (!line.empty()) {
      // Any other non-empty line, such as a "." with no entry open, is damage; empty lines are
      // skipped.
      ++journal.DamagedLines;
    }
  }
  // An entry without its "." is one whose append was cut short: not a text.
  return journal;
}

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw FileError("Cannot write file \"" + path + "\". " + reason);
}

}  // namespace

std::string JournalMomentText(Clock::time_point when) {
  const std::time_t seconds = Clock::to_time_t(when);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

std::string JournalFileOf(const std::string& notesFile) {
  std::string name = NameOf(notesFile);
  if (name.ends_with(".dat")) name.resize(name.size() - 4);
  // Example: "/n/Aq2026.dat" gives "/n/AqVersions/Aq2026.journal"; a name without ".dat" is kept
  // whole.
  return VersionsFolderOf(notesFile) + "/" + name + ".journal";
}

JournalContent ReadJournal(const std::string& journalFile) {
  const std::optional<std::string> content = ReadFileIfExists(journalFile, MaxJournalBytes);
  if (!content) return {};
  return ParseJournal(*content);
}

void AppendToJournal(const std::string& notesFile, std::vector<JournalEntry> entries) {
  if (entries.empty()) return;
  const std::string path = JournalFileOf(notesFile);
  const std::string folder = FolderOf(path);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw FileError("Cannot create folder \"" + folder + "\". " + std::strerror(errno));
  const Clock::time_point now = JournalClock();
  std::string added;
  for (JournalEntry& entry : entries) {
    if (entry.When == Clock::time_point{}) entry.When = now;
    added += EntryText(entry);
  }
  const std::optional<std::string> content = ReadFileIfExists(path, MaxJournalBytes);
  const std::string firstLine = std::string(JournalFirstLine) + "\r\n";
  // None yet, or only the start of its first line (cut short when it was made).
  if (!content || firstLine.starts_with(*content)) {
    WriteFileReplacing(path, firstLine + added, 0600u);
    return;
  }
  const JournalContent journal = ParseJournal(*content);
  if (journal.Foreign) Fail(path, "It is not a notes journal of Almaquin, and is left as it is.");
  // The rewrite waits until the oldest entry is more than 90 + 30 = 120 days old, then keeps only
  // entries of the last 90 days. A journal with damaged lines is never rewritten, so those lines
  // stay; a rewrite drops entries cut short, since ParseJournal never returned them.
  const Clock::time_point kept = now - std::chrono::days(JournalKeptDays);
  if (journal.DamagedLines == 0 && !journal.Entries.empty() &&
      journal.Entries.front().When < kept - std::chrono::days(PruneSlackDays)) {
    std::string pruned = firstLine;
    for (const JournalEntry& entry : journal.Entries)
      if (entry.When >= kept) pruned += EntryText(entry);
    WriteFileReplacing(path, pruned + added, 0600u);
    return;
  }
  // An entry cut short ends where the next one begins on a line of its own.
  if (content->back() != '\n' && content->back() != '\r') added.insert(0, "\r\n");
  // O_APPEND writes at the end even if the file grew after it was read; O_NOFOLLOW makes the open
  // fail when the path is a link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Fail(path, std::strerror(errno));
  const char* p = added.data();
  std::size_t left = added.size();
  // write may take fewer bytes than asked: the loop goes on from where it stopped, retries on
  // EINTR and takes a write of 0 bytes as EIO.
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      Fail(path, std::strerror(error));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The entries are on disk before this returns, so the caller may then change the notes file.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    Fail(path, std::strerror(error));
  }
  ::close(fd);
}

namespace {

// The moment in a kept version's name: "<name>.yyyymmdd-hhmmss.uuuuuu".
std::optional<Clock::time_point> MomentOfVersion(const std::string& path) {
  // The last 22 bytes are the stamp that KeptVersionsOf checked; a shorter path gives an empty
  // text, which sscanf cannot match.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  long micros = 0;
  const std::string stamp = path.size() >= 22 ? path.substr(path.size() - 22) : "";
  if (std::sscanf(stamp.c_str(), "%4d%2d%2d-%2d%2d%2d.%6ld", &year, &month, &day, &hour, &minute,
                  &second, &micros) != 7 ||
      month < 1 || month > 12 || day < 1 || day > 31)
    return std::nullopt;
  const std::chrono::sys_days date = std::chrono::year_month_day{
      std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
      std::chrono::day{static_cast<unsigned>(day)}};
  return Clock::time_point(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
         std::chrono::seconds(second) + std::chrono::microseconds(micros);
}

}  // namespace

RecoverableNotes FindRecoverableNotes(const std::string& notesFile,
                                      const std::array<std::string, 367>& now) {
  RecoverableNotes found;
  std::vector<RecoverableNote> all;
  // Links are followed first, so the journal and versions are those beside the file the link
  // points to.
  const std::string real = FollowLinks(notesFile);
  const std::string journalFile = JournalFileOf(real);
  try {
    JournalContent journal = ReadJournal(journalFile);
    if (journal.Foreign)
      found.Problem = "The file \"" + journalFile +
                      "\" is not a notes journal of Almaquin; it is left as it is.";
    else if (journal.DamagedLines > 0)
      found.Problem = "The journal \"" + journalFile +
                      "\" is damaged: " + std::to_string(journal.DamagedLines) +
                      " of its lines could not be read; the rest is listed.";
    for (JournalEntry& entry : journal.Entries)
      all.push_back({entry.Slot, entry.When, std::move(entry.Reason), std::move(entry.Text)});
  } catch (const FileError& error) {
    found.Problem = error.what();
  }
  // Each day with a note in a readable version becomes a candidate stamped with the version's
  // moment; a version whose stamp is no date is skipped.
  for (const std::string& version : KeptVersionsOf(real)) {
    const std::optional<Clock::time_point> when = MomentOfVersion(version);
    if (!when) continue;
    try {
      const std::array<NoteStct, 367> notes =
          NotesOfFileContent(ReadFileBytes(version, MaxNotesFileBytes));
      for (int k = 1; k <= 366; ++k)
        if (!notes[k].Text.empty())
          all.push_back({k, *when, "in a kept version of the notes file", notes[k].Text});
    } catch (const FileError&) {
      // A version that cannot be read holds nothing to list.
    }
  }
  // Stable, so at equal moments a journal entry, pushed first, stays ahead of a version's text.
  std::stable_sort(all.begin(), all.end(), [](const RecoverableNote& a, const RecoverableNote& b) {
    return a.When > b.When;
  });
  // Newest first, so of candidates with the same day and text only the newest is kept. A text
  // found anywhere in its day's current note, whole or as a part, is not listed.
  for (RecoverableNote& note : all) {
    if (note.Slot < 1 || note.Slot > 366) continue;
    if (now[note.Slot].find(note.Text) != std::string::npos) continue;
    const bool listed =
        std::any_of(found.Notes.begin(), found.Notes.end(), [&](const RecoverableNote& other) {
          return other.Slot == note.Slot && other.Text == note.Text;
        });
    if (!listed) found.Notes.push_back(std::move(note));
  }
  return found;
}
