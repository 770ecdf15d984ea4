// Notes on a FAT stick mounted through FUSE: the file system refuses permission changes
// and hard links, and the calendar saves there as anywhere else. Needs /dev/fuse, fusefat
// and mkfs.fat; without them the test says which is missing and is skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine.h"
#include "file_io.h"
#include "note_versions.h"
#include "notes_journal.h"
#include "temp_folder.h"

namespace {

bool Runs(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class FatFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
      GTEST_SKIP() << "/dev/fuse cannot be opened here: no FUSE mount can be made";
    for (const char* tool : {"fusefat", "mkfs.fat"})
      if (!Runs(std::string("command -v ") + tool + " || test -x /usr/sbin/" + tool))
        GTEST_SKIP() << tool << " is not installed";
    image_ = folder_.File("stick.img");
    mount_ = folder_.File("stick");
    if (!Runs("mkdir " + mount_ + " && truncate -s 8M " + image_ +
              " && PATH=$PATH:/usr/sbin mkfs.fat " + image_))
      GTEST_SKIP() << "mkfs.fat could not make a FAT image";
    if (!Runs("fusefat -o rw+ " + image_ + " " + mount_))
      GTEST_SKIP() << "fusefat could not mount the image (FUSE not permitted here)";
    mounted_ = true;
    ResetEngine();
    ExeDir = mount_ + "/";
  }
  void TearDown() override {
    ResetEngine();
    // fuse or fuse3, whichever fusefat brought.
    if (mounted_) Runs("fusermount -u " + mount_ + " || fusermount3 -u " + mount_);
  }

  TempFolder folder_;
  std::string image_, mount_;
  bool mounted_ = false;
};

TEST_F(FatFolder, SavesKeepsVersionsAndJournalsWhereChmodAndLinksAreRefused) {
  SelectDate(1, 1, 2001);
  DayNotes[1] = {1, "New Year"};
  SaveYearNotes(2001);
  DayNotes[2] = {1, "two"};
  SaveYearNotes(2001);  // replaces the file: its version kept, its permissions carried over
  EXPECT_EQ(ReadFileBytes(NotesFileName(2001), 1 << 20),
            "[0101]\r\n\tNew Year\r\n[0201]\r\n\ttwo\r\n");
  ASSERT_EQ(KeptVersionsOf(NotesFileName(2001)).size(), 1u);
  EXPECT_EQ(ReadFileBytes(KeptVersionsOf(NotesFileName(2001))[0], 1 << 20),
            "[0101]\r\n\tNew Year\r\n");

  // The server sync's change, journaled first.
  UpdateYearNotesFile(2001, [](std::array<NoteStct, 367>& notes) {
    notes[2] = {1, "two, from the server"};
    return true;
  });
  const JournalContent journal = ReadJournal(JournalFileOf(NotesFileName(2001)));
  ASSERT_EQ(journal.Entries.size(), 1u);
  EXPECT_EQ(journal.Entries[0].Text, "two");
  SaveConfiguration(ConfigDraft{});
}

}  // namespace
