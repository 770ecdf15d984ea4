// Whatever takes a note out of a notes file other than the user's own save here puts it in
// the notes journal first: another program's version taken in, a stale copy written back,
// both sides changing a day, the sync. The journal survives a crash in the middle of an
// append, tells a foreign file, and keeps its entries by age. Real files.
#include "notes_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "aged_file.h"
#include "engine.h"
#include "file_io.h"
#include "note_versions.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class NotesJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    ExeDir = folder_.Dir();
  }
  void TearDown() override {
    JournalClock = [] { return std::chrono::system_clock::now(); };
    UnsettledNotesWait = [](std::chrono::milliseconds) {};
    ResetEngine();
  }

  std::string Journal() const { return JournalFileOf(NotesFileName(2001)); }
  std::vector<JournalEntry> Entries() const { return ReadJournal(Journal()).Entries; }
  // The reason the journal gives for a text of a day, or "" when it does not hold it.
  std::string ReasonFor(int slot, const std::string& text) const {
    for (const JournalEntry& entry : Entries())
      if (entry.Slot == slot && entry.Text == text) return entry.Reason;
    return "";
  }

  TempFolder folder_;
};

TEST_F(NotesJournal, EveryTextTakenOutByAnotherWriterIsJournaledFirst) {
  folder_.Write("Aq2001.dat",
                "[0101]\r\n\tone\r\n[0201]\r\n\ttwo\r\n\t\r\n\tsecond line\r\n[0301]\r\n\tthree\r\n"
                "[0401]\r\n\tfour\r\n");
  SelectDate(1, 1, 2001);
  // Another program writes back a copy it read earlier: day 2 gone, day 3 its own way,
  // day 4 changed there while it was changed here too.
  folder_.Write("Aq2001.dat",
                "[0101]\r\n\tone\r\n[0301]\r\n\tthree, theirs\r\n"
                "[0401]\r\n\tfour, theirs\r\n");
  ASSERT_TRUE(AgeFile(NotesFileName(2001)));
  DayNotes[4] = {1, "four, mine"};
  DayNotes[5] = {1, "five"};
  SaveYearNotes(2001);

  EXPECT_EQ(ReasonFor(2, "two\r\n\r\nsecond line"), "removed by another program");
  EXPECT_EQ(ReasonFor(3, "three"), "replaced by another program");
  EXPECT_EQ(ReasonFor(4, "four, theirs"), "changed by another program while changed here");
  EXPECT_EQ(DayNotes[4].Text,
            "four, mine\r\n" + std::string(NoteConflictMarker) + "\r\nfour, theirs");
  EXPECT_EQ(Entries().size(), 3u) << "the user's own edits are not journaled";
  for (const JournalEntry& entry : Entries())
    EXPECT_LT(std::chrono::system_clock::now() - entry.When, std::chrono::hours(1));

  // The server sync's changes, with its reasons.
  UpdateYearNotesFile(
      2001,
      [](std::array<NoteStct, 367>& notes) {
        notes[1] = {};
        notes[5] = {1, "five, from the server"};
        return true;
      },
      [](const std::string& now) {
        return now.empty() ? "removed on the server" : "replaced by the server";
      });
  EXPECT_EQ(ReasonFor(1, "one"), "removed on the server");
  EXPECT_EQ(ReasonFor(5, "five"), "replaced by the server");

  // Nothing taken in without the journal: the save fails and changes nothing.
  ASSERT_TRUE(AgeFile(NotesFileName(2001)));
  SaveYearNotes(2001);  // takes the sync's version: day 1 gone, day 5 the server's
  fs::remove(Journal());
  fs::create_directory(Journal());
  folder_.Write("Aq2001.dat", "[0601]\r\n\tsix\r\n");
  ASSERT_TRUE(AgeFile(NotesFileName(2001)));
  DayNotes[7] = {1, "seven"};
  try {
    SaveYearNotes(2001);
    ADD_FAILURE() << "saved without its journal";
  } catch (const FileError& e) {
    EXPECT_TRUE(Contains(e.what(), Journal())) << e.what();
    EXPECT_TRUE(Contains(e.what(), "left as it is")) << e.what();
  }
  EXPECT_EQ(folder_.Read("Aq2001.dat"), "[0601]\r\n\tsix\r\n");
  EXPECT_EQ(DayNotes[5].Text, "five, from the server");
  EXPECT_EQ(DayNotes[7].Text, "seven");
}

TEST_F(NotesJournal, ACrashInAnAppendLosesNoWholeEntryAndAForeignFileIsLeftAlone) {
  const std::string notes = NotesFileName(2001);
  AppendToJournal(notes, {{1, {}, "removed by another program", "one"}});
  const std::string whole = folder_.Read("AqVersions/Aq2001.journal");
  ASSERT_TRUE(whole.starts_with(std::string(JournalFirstLine) + "\r\n")) << whole;
  ASSERT_TRUE(Contains(whole, "\r\n\tone\r\n.\r\n")) << whole;

  struct Row {
    const char* name;
    std::string content;
    std::vector<std::string> texts;  // read back, before the next append's
    int damaged;
  };
  const std::string cutHead = "[0201] 2001-01-";
  const std::string cutEntry = "[0201] 2001-01-05 10:00:00.000000 UTC; removed\r\n\ttw";
  const Row rows[] = {
      {"a whole journal", whole, {"one"}, 0},
      {"cut in an entry's head", whole + cutHead, {"one"}, 0},
      {"cut in an entry's text", whole + cutEntry, {"one"}, 0},
      {"cut before an entry's end", whole + cutEntry + "o\r\n", {"one"}, 0},
      {"cut in its first line", "Almaquin notes jo", {}, 0},
      {"a line that fits nothing", whole + "garbage\r\n", {"one"}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    folder_.Write("AqVersions/Aq2001.journal", row.content);
    JournalContent read = ReadJournal(folder_.File("AqVersions/Aq2001.journal"));
    EXPECT_FALSE(read.Foreign);
    EXPECT_EQ(read.DamagedLines, row.damaged);
    std::vector<std::string> texts;
    for (const JournalEntry& entry : read.Entries) texts.push_back(entry.Text);
    EXPECT_EQ(texts, row.texts);

    AppendToJournal(notes, {{3, {}, "replaced by the server", "three"}});
    read = ReadJournal(folder_.File("AqVersions/Aq2001.journal"));
    ASSERT_FALSE(read.Entries.empty());
    EXPECT_EQ(read.Entries.back().Text, "three");
    EXPECT_EQ(read.Entries.back().Slot, 3);
    EXPECT_EQ(read.Entries.back().Reason, "replaced by the server");
    EXPECT_EQ(read.Entries.size(), row.texts.size() + 1);
  }

  // Someone else's file of that name: told, never written to, never a crash.
  for (const std::string& foreign :
       {std::string("my own list\r\n"), std::string("\0\x01\xff", 3)}) {
    folder_.Write("AqVersions/Aq2001.journal", foreign);
    EXPECT_TRUE(ReadJournal(folder_.File("AqVersions/Aq2001.journal")).Foreign);
    try {
      AppendToJournal(notes, {{3, {}, "replaced by the server", "three"}});
      ADD_FAILURE() << "appended to a foreign file";
    } catch (const FileError& e) {
      EXPECT_TRUE(Contains(e.what(), "not a notes journal")) << e.what();
    }
    EXPECT_EQ(folder_.Read("AqVersions/Aq2001.journal"), foreign);
  }
}

TEST_F(NotesJournal, EntriesAreKeptByAgeNeverByCount) {
  const std::string notes = NotesFileName(2001);
  auto now = std::chrono::system_clock::now();
  JournalClock = [&] { return now; };
  for (int n = 0; n < 100; ++n)
    AppendToJournal(notes, {{1, {}, "old", "old " + std::to_string(n)}});
  now += std::chrono::days(JournalKeptDays - 1);
  AppendToJournal(notes, {{2, {}, "recent", "recent"}});
  EXPECT_EQ(Entries().size(), 101u) << "entries younger than the age kept all stay";
  // Long after: the old entries go, the one within the age kept stays.
  now += std::chrono::days(60);
  AppendToJournal(notes, {{3, {}, "new", "new"}});
  const std::vector<JournalEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Text, "recent");
  EXPECT_EQ(entries[1].Text, "new");
}

// A writer that writes the notes file in place, in pieces, after a save replaced it: its
// pieces land in the old file, which must not be a kept version.
TEST_F(NotesJournal, AKeptVersionIsACopyOfItsOwn) {
  folder_.Write("Aq2001.dat", "[0101]\r\n\tone\r\n");
  SelectDate(1, 1, 2001);
  const int writer = ::open(NotesFileName(2001).c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  DayNotes[2] = {1, "two"};
  SaveYearNotes(2001);
  ASSERT_EQ(::pwrite(writer, "[0301]\r\n", 8, 0), 8);
  ::close(writer);
  const std::vector<std::string> versions = KeptVersionsOf(NotesFileName(2001));
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(ReadFileBytes(versions[0], 1 << 20), "[0101]\r\n\tone\r\n");
}

// What another program wrote in place counts only once its file stood still and ends with
// a line end (days missing from it would count as removed, later lines of a note as a
// shortened note); until then the save fails and changes nothing. A file put in place by a
// rename counts at once.
TEST_F(NotesJournal, DaysAreTakenAsRemovedOnlyFromAFileThatStoodStillWhole) {
  const std::string full =
      "[0101]\r\n\tone\r\n[0201]\r\n\ttwo\r\n[0301]\r\n\tthree\r\n\tand more\r\n";
  struct Row {
    const char* name;
    std::string content;
    bool aged;
    bool saved;
    bool renamed = false;  // put in place whole by a rename, as the sync and most programs do
  };
  const Row rows[] = {
      {"a short file just written", "[0101]\r\n\tone\r\n", false, false},
      {"a short file that stood still", "[0101]\r\n\tone\r\n", true, true},
      {"a short file just renamed into place", "[0101]\r\n\tone\r\n", false, true, true},
      {"cut in the middle of a line", "[0101]\r\n\tone\r\n[0201]\r\n\ttw", true, false},
      {"a day added, none removed, just written", full + "[0401]\r\n\tfour\r\n", false, false},
      {"a day added, none removed, that stood still", full + "[0401]\r\n\tfour\r\n", true, true},
      {"the last note's later lines missing, just written",
       "[0101]\r\n\tone\r\n[0201]\r\n\ttwo\r\n[0301]\r\n\tthree\r\n", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ResetEngine();
    ExeDir = folder_.Dir();
    folder_.Write("Aq2001.dat", full);
    SelectDate(1, 1, 2001);
    if (row.renamed) {
      folder_.Write("new.tmp", row.content);
      fs::rename(folder_.File("new.tmp"), NotesFileName(2001));
    } else {
      folder_.Write("Aq2001.dat", row.content);
    }
    if (row.aged) {
      ASSERT_TRUE(AgeFile(NotesFileName(2001)));
    }
    DayNotes[10] = {1, "ten"};
    try {
      SaveYearNotes(2001);
      EXPECT_TRUE(row.saved);
    } catch (const FileUnsettledError& e) {
      EXPECT_FALSE(row.saved) << e.what();
      EXPECT_TRUE(Contains(e.what(), "still writing")) << e.what();
      EXPECT_EQ(folder_.Read("Aq2001.dat"), row.content);
      EXPECT_EQ(DayNotes[2].Text, "two");
      EXPECT_EQ(DayNotes[10].Text, "ten");
    }
  }
}

// The sync takes a notes file that another program writes in place only once it is whole
// lines and stood still; until then it waits without taking a half file, whose missing
// days its replace would drop without a journal line. A file put in place by a rename
// counts at once.
TEST_F(NotesJournal, TheSyncTakesAFileWrittenInPlaceOnlyWholeAndStill) {
  const std::string path = NotesFileName(2001);
  const std::string whole =
      "[0101]\r\n\tone\r\n[0201]\r\n\ttwo\r\n[0301]\r\n\tthree\r\n\tand more\r\n";
  const auto addTen = [](std::array<NoteStct, 367>& notes) {
    notes[10] = {1, "ten, from the server"};
    return true;
  };
  UpdateYearNotesFile(2001, [&](std::array<NoteStct, 367>& notes) {
    notes = NotesOfFileContent(whole);
    return true;
  });
  // The other program has written all but the last line, in place.
  const auto writeInPlace = [&](const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, content.data(), content.size(), 0),
              static_cast<ssize_t>(content.size()));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(content.size())), 0);
    ::close(fd);
  };
  writeInPlace(whole.substr(0, whole.size() - std::string("\tand more\r\n").size()));
  int waits = 0;
  UnsettledNotesWait = [&](std::chrono::milliseconds) {
    // The writer's last piece comes in the first pause; after the second, the file is old.
    if (++waits == 1)
      writeInPlace(whole);
    else
      AgeFile(path);
  };
  UpdateYearNotesFile(2001, addTen);
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(folder_.Read("Aq2001.dat"), whole + "[1001]\r\n\tten, from the server\r\n");

  // What the sync reads to send is waited for the same way: a day missing from a half
  // file would go to the server as removed here.
  writeInPlace(whole.substr(0, whole.size() - std::string("[0301]\r\n\tthree\r\n\tand more\r\n"
                                                          "[1001]\r\n\tten, from the server\r\n")
                                                  .size()));
  waits = 0;
  UnsettledNotesWait = [&](std::chrono::milliseconds) {
    if (++waits == 1)
      writeInPlace(whole + "[1001]\r\n\tten, from the server\r\n");
    else
      AgeFile(path);
  };
  EXPECT_EQ(ReadWholeYearNotes(2001)[3].Text, "three\r\nand more");
  EXPECT_EQ(waits, 2);

  // Cut mid-line for good: the sync gives up and leaves it as it is.
  const std::string cut = "[0101]\r\n\tone\r\n[02";
  writeInPlace(cut);
  AgeFile(path);
  waits = 0;
  UnsettledNotesWait = [&](std::chrono::milliseconds) { ++waits; };
  EXPECT_THROW(UpdateYearNotesFile(2001, addTen), FileUnsettledError);
  EXPECT_GT(waits, 0);
  EXPECT_EQ(folder_.Read("Aq2001.dat"), cut);

  // Renamed into place whole, however young: taken at once.
  const std::string renamed = "[0501]\r\n\tfive\r\n";
  folder_.Write("Aq2001.dat.tmp", renamed);
  fs::rename(folder_.File("Aq2001.dat.tmp"), path);
  waits = 0;
  UpdateYearNotesFile(2001, addTen);
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(folder_.Read("Aq2001.dat"), renamed + "[1001]\r\n\tten, from the server\r\n");
}

TEST_F(NotesJournal, RecoverListsNewestFirstWhatIsNoLongerInTheNotes) {
  SelectDate(1, 1, 2001);
  DayNotes[1] = {1, "one"};
  DayNotes[2] = {1, "two"};
  SaveYearNotes(2001);
  DayNotes[2] = {1, "2, changed here"};  // the user's own change: "two" only in a version
  SaveYearNotes(2001);
  const auto then = std::chrono::system_clock::now() + std::chrono::hours(1);
  AppendToJournal(NotesFileName(2001),
                  {{3, then, "removed on the server", "three"},
                   {1, then, "replaced by the server", "one"},
                   {4, then + std::chrono::minutes(1), "removed by another program", "part"}});
  std::array<std::string, 367> now;
  for (int k = 1; k <= 366; ++k) now[k] = DayNotes[k].Text;
  now[4] = "a whole, part of which came back";
  const RecoverableNotes found = FindRecoverableNotes(NotesFileName(2001), now);
  EXPECT_EQ(found.Problem, "");
  ASSERT_EQ(found.Notes.size(), 2u);
  EXPECT_EQ(found.Notes[0].Slot, 3);
  EXPECT_EQ(found.Notes[0].Reason, "removed on the server");
  EXPECT_EQ(found.Notes[1].Slot, 2);
  EXPECT_EQ(found.Notes[1].Text, "two");

  folder_.Write("AqVersions/Aq2001.journal", "not ours\r\n");
  const RecoverableNotes foreign = FindRecoverableNotes(NotesFileName(2001), now);
  EXPECT_TRUE(Contains(foreign.Problem, "not a notes journal")) << foreign.Problem;
  ASSERT_EQ(foreign.Notes.size(), 1u) << "the kept versions are still listed";
}

}  // namespace
