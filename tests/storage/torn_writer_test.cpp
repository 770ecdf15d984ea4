// Stress: the calendar saves notes in a loop while another program rewrites the same
// notes file in place (opens it, reads it, truncates it and writes it again in pieces of
// 4 KB, as editors that keep a file's inode do), adding a note of its own each time. No
// note of either side may be lost: not the calendar's saved notes, and not the other
// program's notes that reached the file.
//
// Which save meets which piece is up to the scheduler: the test depends on chance for how
// many torn files the saves meet (it prints the counts), never for its verdict. CI runs a
// short loop; tools/torn_writer.sh runs as many saves as asked (ALMAQUIN_TORN_SAVES).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "aged_file.h"
#include "engine.h"
#include "file_io.h"
#include "temp_folder.h"
#include "whole_descriptor.h"

namespace {

int Saves() {
  const char* saves = std::getenv("ALMAQUIN_TORN_SAVES");
  return saves != nullptr ? std::atoi(saves) : 60;
}

// The calendar's days and the other program's days do not overlap.
constexpr int CalendarFirst = 1, CalendarDays = 150;
constexpr int WriterFirst = 200, WriterDays = 150;
// Long notes, so that a year takes many pieces of 4 KB.
const std::string Padding(120, '.');

std::string WriterNote(long round) { return "from the editor, round " + std::to_string(round) + Padding; }

// The other program: for each byte on `go` (one as each save of the calendar begins),
// reads the file through its descriptor, puts in its note for a day and writes the whole
// back in place, piece by piece. A write that went to a file the calendar had meanwhile
// replaced never reached the notes; the note of a write that did is
// reported on the pipe as "day round". The end of `go` ends it.
[[noreturn]] void RunWriter(const std::string& path, int report, int go) {
  for (long round = 1;; ++round) {
    char byte = 0;
    if (::read(go, &byte, 1) != 1) _exit(0);
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) continue;
    std::string content = ReadThroughDescriptor(fd);
    // The other program's own reading of the calendar's format: every note here is one
    // line, so a day is its header line and the line after it.
    std::map<int, std::string> notes;
    for (std::size_t at = 0; at < content.size();) {
      std::size_t end = content.find("\r\n", at);
      if (end == std::string::npos) break;
      const std::string header = content.substr(at, end - at);
      at = end + 2;
      end = content.find("\r\n", at);
      if (end == std::string::npos || header.size() != 6 || content[at] != '\t') break;
      const int k = DayIndexOf(std::atoi(header.substr(1, 2).c_str()),
                               std::atoi(header.substr(3, 2).c_str()));
      notes[k] = content.substr(at + 1, end - at - 1);
      at = end + 2;
    }
    const int day = WriterFirst + static_cast<int>(round % WriterDays);
    notes[day] = WriterNote(round);
    std::string rewritten;
    for (const auto& [k, text] : notes) {
      int d = 0, m = 0;
      DateOfDayIndex(k, d, m);
      char header[32];
      std::snprintf(header, sizeof header, "[%02d%02d]\r\n\t", d, m);
      rewritten += header + text + "\r\n";
    }
    if (::ftruncate(fd, 0) != 0) _exit(3);
    for (std::size_t at = 0; at < rewritten.size(); at += 4096) {
      const std::size_t n = std::min<std::size_t>(4096, rewritten.size() - at);
      if (::pwrite(fd, rewritten.data() + at, n, static_cast<off_t>(at)) != static_cast<ssize_t>(n))
        _exit(4);
      sched_yield();
    }
    // Landed when the file written is still the one under the notes file's name (a
    // replaced one lives on, if at all, among the kept versions).
    struct stat st {}, now{};
    if (::fstat(fd, &st) == 0 && ::stat(path.c_str(), &now) == 0 && st.st_ino == now.st_ino &&
        st.st_dev == now.st_dev) {
      const std::string landed = std::to_string(day) + " " + std::to_string(round) + "\n";
      if (::write(report, landed.data(), landed.size()) != static_cast<ssize_t>(landed.size()))
        _exit(5);
    }
    ::close(fd);
  }
}

TEST(TornWriter, SavesAgainstAnEditorWritingInPlaceLoseNoNote) {
  ResetEngine();
  TempFolder folder;
  ExeDir = folder.Dir();
  SelectDate(1, 1, 2001);
  DayNotes[CalendarFirst] = {1, "first"};
  SaveYearNotes(2001);

  int report[2], go[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::close(report[0]);
    ::close(go[1]);
    RunWriter(NotesFileName(2001), report[1], go[0]);
  }
  ::close(report[1]);
  ::close(go[0]);

  const int saves = Saves();
  int failed = 0, merged = 0;
  std::map<int, std::string> calendarNotes;  // what each saved day of this copy holds
  for (int n = 0; n < saves; ++n) {
    const int k = CalendarFirst + n % CalendarDays;
    const std::string text = "saved here, save " + std::to_string(n) + Padding;
    DayNotes[k] = {1, text};
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    try {
      SaveYearNotes(2001);
      calendarNotes[k] = text;
    } catch (const FileError&) {
      ++failed;  // kept in memory; the next save takes it along
      calendarNotes[k] = text;
    }
    if (!TakeMergedNotes().File.empty()) ++merged;
  }
  // The other program stops; then one last save writes what is still in memory.
  ::close(go[1]);
  std::string landed;
  char buffer[4096];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
    landed.append(buffer, static_cast<std::size_t>(n));
  int status = 0;
  ::waitpid(writer, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
  ::close(report[0]);
  // Its last file, written in place, is taken once it stood still.
  ASSERT_TRUE(AgeFile(NotesFileName(2001)));
  SaveYearNotes(2001);

  // The other program's notes that reached the file: the last of each day.
  std::map<int, long> writerNotes;
  for (std::size_t at = 0; at < landed.size();) {
    const std::size_t end = landed.find('\n', at);
    int day = 0;
    long round = 0;
    std::sscanf(landed.c_str() + at, "%d %ld", &day, &round);
    writerNotes[day] = std::max(writerNotes[day], round);
    at = end + 1;
  }

  ResetDayNotes();
  LoadYearNotes(2001);
  int lost = 0;
  for (const auto& [k, text] : calendarNotes)
    if (DayNotes[k].Text != text) ++lost;
  for (const auto& [k, round] : writerNotes) {
    // A later round of the same day may have reached the file unreported (its check came
    // after the calendar's replace): at least the reported one must be there.
    long found = -1;
    std::sscanf(DayNotes[k].Text.c_str(), "from the editor, round %ld", &found);
    if (found < round) ++lost;
  }
  std::cout << saves << " saves, " << failed << " failed and kept for the next, " << merged
            << " merged, " << writerNotes.size() << " days written by the editor, " << lost
            << " notes lost\n";
  EXPECT_EQ(lost, 0);
  ResetEngine();
}

}  // namespace
