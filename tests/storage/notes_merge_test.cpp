// Two copies of the calendar, or the calendar and any other program, changing one year's
// notes file: each save keeps what the other wrote. Real processes, a real folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "engine.h"
#include "file_io.h"
#include "aged_file.h"
#include "temp_folder.h"

namespace {

class NotesMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    ExeDir = folder_.Dir();
  }
  void TearDown() override { ResetEngine(); }

  // Runs the work in a child process that starts from this process's state.
  static pid_t InChild(const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child == 0) _exit(work() ? 0 : 1);
    return child;
  }
  static bool Succeeded(pid_t child) {
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  TempFolder folder_;
};

TEST_F(NotesMerge, InTurnEachKeepsTheDaysTheOtherChangedAndADayChangedByBothKeepsBothTexts) {
  folder_.Write("Aq2001.dat", "[0101]\r\n\tNew Year\r\n[0201]\r\n\ttwo\r\n[0301]\r\n\tthree\r\n");
  SelectDate(1, 1, 2001);

  // Another copy that read the same file changes three days and saves first.
  ASSERT_TRUE(Succeeded(InChild([] {
    DayNotes[1] = {1, "New Year, said the other"};
    DayNotes[2] = {1, "two, said the other"};
    DayNotes[3] = {};
    SaveYearNotes(2001);
    return TakeMergedNotesFile().empty();  // nobody else wrote meanwhile
  })));
  ASSERT_TRUE(AgeFile(NotesFileName(2001))) << "the other's removal of a day counts";

  DayNotes[1] = {1, "New Year, said this copy"};
  DayNotes[4] = {1, "four"};
  SaveYearNotes(2001);
  EXPECT_EQ(folder_.Read("Aq2001.dat"),
            "[0101]\r\n\tNew Year, said this copy\r\n\t" + std::string(NoteConflictMarker) +
                "\r\n\tNew Year, said the other\r\n[0201]\r\n\ttwo, said the other\r\n"
                "[0401]\r\n\tfour\r\n");
  EXPECT_EQ(DayNotes[2].Text, "two, said the other") << "shown as the file has it";
  EXPECT_EQ(DayNotes[3].HasNote, 0);
  EXPECT_EQ(TakeMergedNotesFile(), NotesFileName(2001));
  EXPECT_EQ(TakeMergedNotesFile(), "") << "told once";

  // A change of another program to a day this copy left alone, and no change here:
  // nothing is written over it, and there is nothing to tell.
  folder_.Write("Aq2001.dat", "[0501]\r\n\tfive, from a sync tool\r\n");
  ASSERT_TRUE(AgeFile(NotesFileName(2001)));
  SaveYearNotes(2001);
  EXPECT_EQ(folder_.Read("Aq2001.dat"), "[0501]\r\n\tfive, from a sync tool\r\n");
  EXPECT_EQ(DayNotes[5].Text, "five, from a sync tool");
  EXPECT_EQ(DayNotes[1].HasNote, 0);
  EXPECT_EQ(TakeMergedNotesFile(), "");
}

TEST_F(NotesMerge, AFolderThatWentAwayTakesNoNoteWithIt) {
  folder_.Write("Aq2001.dat", "[0101]\r\n\tNew Year\r\n[0201]\r\n\ttwo\r\n");
  SelectDate(1, 1, 2001);
  DayNotes[3] = {1, "three"};
  // The disk is unmounted: its folder is gone while the program runs.
  std::string here = folder_.Dir();
  here.pop_back();
  const std::string away = here + "-away";
  ASSERT_EQ(::rename(here.c_str(), away.c_str()), 0);
  EXPECT_THROW(SaveYearNotes(2001), FileError);
  EXPECT_THROW(SaveYearNotes(2001), FileError);
  ASSERT_EQ(::rename(away.c_str(), here.c_str()), 0);
  EXPECT_EQ(DayNotes[1].Text, "New Year");
  SaveYearNotes(2001);
  EXPECT_EQ(folder_.Read("Aq2001.dat"),
            "[0101]\r\n\tNew Year\r\n[0201]\r\n\ttwo\r\n[0301]\r\n\tthree\r\n");
  EXPECT_EQ(TakeMergedNotesFile(), "");
}

TEST_F(NotesMerge, AtOnceNoNoteIsLost) {
  SelectDate(1, 1, 2001);
  // Each copy saves its days one at a time, as the note editor does, while the other does
  // the same.
  constexpr int Days = 40;
  auto saveDays = [](int first) {
    return [first] {
      for (int k = first; k < first + Days; ++k) {
        DayNotes[k] = {1, "day " + std::to_string(k)};
        // A copy that finds the folder locked tries again, as the window does.
        for (int attempt = 0;; ++attempt) {
          try {
            SaveYearNotes(2001);
            break;
          } catch (const FileBusyError&) {
            if (attempt == 100) return false;
          }
        }
      }
      return true;
    };
  };
  const pid_t one = InChild(saveDays(1));
  const pid_t other = InChild(saveDays(100));
  ASSERT_TRUE(Succeeded(one));
  ASSERT_TRUE(Succeeded(other));

  ResetDayNotes();
  LoadYearNotes(2001);
  for (int first : {1, 100})
    for (int k = first; k < first + Days; ++k)
      EXPECT_EQ(DayNotes[k].Text, "day " + std::to_string(k));
}

}  // namespace
