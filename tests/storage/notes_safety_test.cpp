// A save never destroys a note: not with a file half-written by another program, a file or
// folder gone, a folder kept locked by another holder, or a read-only file; and every
// version it replaces is kept. Real files, real processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine.h"
#include "file_io.h"
#include "leftover_files.h"
#include "note_versions.h"
#include "aged_file.h"
#include "temp_folder.h"
#include "unprivileged_user.h"

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A notes file of many days, each "day <k>", written by hand as another program would.
std::string FileOfDays(int first, int last, const std::string& extra = "") {
  std::string content;
  for (int k = first; k <= last; ++k) {
    int day = 0, month = 0;
    DateOfDayIndex(k, day, month);
    char header[32];
    std::snprintf(header, sizeof header, "[%02d%02d]\r\n", day, month);
    content += std::string(header) + "\tday " + std::to_string(k) + extra + "\r\n";
  }
  return content;
}

class NotesSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    ExeDir = folder_.Dir();
  }
  void TearDown() override { ResetEngine(); }

  // The error of a save that must fail, and what stayed: the file and the notes.
  std::string FailedSave(int year = 2001) {
    try {
      SaveYearNotes(year);
    } catch (const FileError& e) {
      return e.what();
    }
    ADD_FAILURE() << "the save did not fail";
    return {};
  }

  TempFolder folder_;
};

// Another program writes the year in place, truncating the file and writing it in 4 KB
// pieces, while this copy saves a note of its own. The pieces come between the reads of
// the save (SettleWait), so the test knows what the save meets. Whether the other program
// finished during the save's reads or not, its file has not stood still: the save fails.
TEST_F(NotesSafety, AFileHalfWrittenInPlaceIsNeverTakenAsItsDaysRemoved) {
  struct Row {
    const char* name;
    int piecesLeft;  // after the first, one at each pause of the save's reads
  };
  const Row rows[] = {
      {"the other program is still writing after every try", 1000},
      {"the other program finishes during the tries", 2},
  };
  const std::string before = FileOfDays(1, 300);
  const std::string edited =
      ", edited elsewhere in a text editor that writes in place" + std::string(150, '.');
  const std::string theirs = FileOfDays(1, 300, edited);
  ASSERT_GT(theirs.size(), 10 * 4096u) << "more pieces than the save has pauses";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ResetEngine();
    ExeDir = folder_.Dir();
    folder_.Write("Aq2001.dat", before);
    SelectDate(1, 1, 2001);
    DayNotes[366] = {1, "this copy's own"};

    const std::string path = NotesFileName(2001);
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    std::size_t written = 0;
    int left = row.piecesLeft;
    auto piece = [&] {
      const std::size_t n = std::min<std::size_t>(4096, theirs.size() - written);
      if (n == 0) return;
      ASSERT_EQ(::pwrite(fd, theirs.data() + written, n, static_cast<off_t>(written)),
                static_cast<ssize_t>(n));
      written += n;
    };
    piece();
    const auto wait = SettleWait;
    SettleWait = [&](int) {
      if (left-- > 0) piece();
      // Finishing means the rest at once.
      if (row.piecesLeft < 1000 && left <= 0) {
        while (written < theirs.size()) piece();
      }
    };
    std::string error;
    try {
      SaveYearNotes(2001);
    } catch (const FileError& e) {
      error = e.what();
    }
    SettleWait = wait;
    ::close(fd);

    EXPECT_TRUE(Contains(error, path)) << error;
    EXPECT_TRUE(Contains(error, "still writing")) << error;
    EXPECT_EQ(folder_.Read("Aq2001.dat").size(), written) << "untouched by the save";
    for (int k = 1; k <= 300; ++k) ASSERT_EQ(DayNotes[k].Text, "day " + std::to_string(k)) << k;
    EXPECT_EQ(DayNotes[366].Text, "this copy's own");
    // Once the other program is done and its file stood still, the next save merges with
    // all it wrote.
    folder_.Write("Aq2001.dat", theirs);
    ASSERT_TRUE(AgeFile(path));
    SaveYearNotes(2001);
    EXPECT_EQ(folder_.Read("Aq2001.dat"), theirs + "[3112]\r\n\tthis copy's own\r\n");
    for (int k = 1; k <= 300; ++k)
      ASSERT_EQ(DayNotes[k].Text, "day " + std::to_string(k) + edited) << k;
    EXPECT_EQ(TakeMergedNotes().RemovedDays, std::vector<int>{});
  }
}

// A file or folder that is not where the notes were read is an error of the save, never a
// deletion of their days.
TEST_F(NotesSafety, AFileOrFolderGoneOrReplacedFailsTheSaveAndNothingIsWritten) {
  struct Row {
    const char* name;
    const char* reason;
    std::function<void(const std::string& here)> fault;  // here: the folder, without '/'
    std::function<void(const std::string& here)> repair;
  };
  const Row rows[] = {
      {"the file removed", "No such file or directory",
       [](const std::string& here) { fs::remove(here + "/Aq2001.dat"); }, nullptr},
      {"the folder unmounted", "No such file or directory",
       [](const std::string& here) { fs::rename(here, here + "-away"); },
       [](const std::string& here) { fs::rename(here + "-away", here); }},
      {"a bare mount point in its place", "no longer the one",
       [](const std::string& here) {
         fs::rename(here, here + "-away");
         fs::create_directory(here);
       },
       [](const std::string& here) {
         fs::remove_all(here);
         fs::rename(here + "-away", here);
       }},
      {"a file in place of the folder", "Not a directory",
       [](const std::string& here) {
         fs::rename(here, here + "-away");
         std::ofstream(here) << "a file";
       },
       [](const std::string& here) {
         fs::remove(here);
         fs::rename(here + "-away", here);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ResetEngine();
    ExeDir = folder_.Dir();
    const std::string file = FileOfDays(1, 40);
    folder_.Write("Aq2001.dat", file);
    SelectDate(1, 1, 2001);
    DayNotes[100] = {1, "typed here"};
    std::string here = folder_.Dir();
    here.pop_back();
    row.fault(here);

    const std::string error = FailedSave();
    EXPECT_TRUE(Contains(error, NotesFileName(2001))) << error;
    EXPECT_TRUE(Contains(error, row.reason)) << error;
    for (int k = 1; k <= 40; ++k) ASSERT_EQ(DayNotes[k].Text, "day " + std::to_string(k)) << k;
    EXPECT_EQ(DayNotes[100].Text, "typed here");
    if (row.repair) {
      EXPECT_THROW(SaveYearNotes(2001), FileError) << "and again while the fault lasts";
      row.repair(here);
      EXPECT_EQ(folder_.Read("Aq2001.dat"), file) << "nothing was written";
    }
    // The next save writes every note this copy has.
    SaveYearNotes(2001);
    ResetDayNotes();
    LoadYearNotes(2001);
    for (int k = 1; k <= 40; ++k) ASSERT_EQ(DayNotes[k].Text, "day " + std::to_string(k)) << k;
    EXPECT_EQ(DayNotes[100].Text, "typed here");
  }
}

// Another holder keeps the folder's lock (a copy of the calendar on a slow disk): the save
// writes nothing and says the file is busy; once the lock is free, nothing was lost.
TEST_F(NotesSafety, NoWriteWithoutTheFolderLock) {
  folder_.Write("Aq2001.dat", "[0101]\r\n\tNew Year\r\n");
  folder_.Write("Almaquin.ini", "Latitude=10\r\n");
  SelectDate(1, 1, 2001);
  DayNotes[2] = {1, "two"};
  int held[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const FolderLock holder(folder_.Dir());
    char byte = 1;
    if (!holder.Held() || ::write(held[1], &byte, 1) != 1) _exit(1);
    [[maybe_unused]] const ssize_t n = ::read(release[0], &byte, 1);
    // Writes under its lock, as a slow copy would, after this copy's try.
    folder_.Write("Aq2001.dat", "[0101]\r\n\tNew Year\r\n[0301]\r\n\tthree, said the other\r\n");
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(held[0], &byte, 1), 1);

  try {
    SaveYearNotes(2001);
    ADD_FAILURE() << "saved without the lock";
  } catch (const FileBusyError& e) {
    EXPECT_TRUE(Contains(e.what(), NotesFileName(2001))) << e.what();
    EXPECT_TRUE(Contains(e.what(), "locked")) << e.what();
  }
  EXPECT_THROW(SaveConfiguration(ConfigDraft{}), FileBusyError);
  EXPECT_EQ(folder_.Read("Aq2001.dat"), "[0101]\r\n\tNew Year\r\n");
  EXPECT_EQ(folder_.Read("Almaquin.ini"), "Latitude=10\r\n");
  EXPECT_EQ(DayNotes[2].Text, "two");

  ASSERT_EQ(::write(release[1], &byte, 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(AgeFile(NotesFileName(2001)));  // written in place: taken once it stood still
  SaveYearNotes(2001);
  EXPECT_EQ(folder_.Read("Aq2001.dat"),
            "[0101]\r\n\tNew Year\r\n[0201]\r\n\ttwo\r\n[0301]\r\n\tthree, said the other\r\n");
  for (const int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
}

TEST_F(NotesSafety, EveryReplaceAndDeleteKeepsTheVersionItReplaces) {
  SelectDate(1, 1, 2001);
  std::vector<std::string> written;
  for (int n = 1; n <= KeptVersions + 3; ++n) {
    DayNotes[1] = {1, "version " + std::to_string(n)};
    SaveYearNotes(2001);
    written.push_back(folder_.Read("Aq2001.dat"));
  }
  // Looking, and a save with nothing changed, keep nothing more.
  SaveYearNotes(2001);
  std::vector<std::string> versions = KeptVersionsOf(NotesFileName(2001));
  ASSERT_EQ(versions.size(), static_cast<std::size_t>(KeptVersions));
  for (int i = 0; i < KeptVersions; ++i) {
    EXPECT_EQ(ReadFileBytes(versions[i], 1 << 20), written[written.size() - 1 - KeptVersions + i])
        << i;
    EXPECT_EQ(FolderOf(versions[i]), folder_.Dir() + VersionsFolderName);
  }

  // Removing the last note deletes the file; its last version is kept.
  DayNotes[1] = {};
  SaveYearNotes(2001);
  EXPECT_FALSE(fs::exists(NotesFileName(2001)));
  versions = KeptVersionsOf(NotesFileName(2001));
  EXPECT_EQ(ReadFileBytes(versions.back(), 1 << 20), written.back());

  // A merge that drops the days another program removed names them.
  folder_.Write("Aq2001.dat", FileOfDays(1, 5));
  ResetDayNotes();
  LoadYearNotes(2001);
  folder_.Write("Aq2001.dat", FileOfDays(1, 1) + FileOfDays(4, 4));
  ASSERT_TRUE(AgeFile(NotesFileName(2001)));
  DayNotes[10] = {1, "ten"};
  SaveYearNotes(2001);
  const MergedNotes merge = TakeMergedNotes();
  EXPECT_EQ(merge.File, NotesFileName(2001));
  EXPECT_EQ(merge.RemovedDays, (std::vector<int>{2, 3, 5}));
  EXPECT_EQ(ReadFileBytes(KeptVersionsOf(NotesFileName(2001)).back(), 1 << 20),
            FileOfDays(1, 1) + FileOfDays(4, 4));
}

// A read-only notes file (also through a link) is neither replaced nor deleted, even for
// a user with every right.
TEST_F(NotesSafety, AReadOnlyFileIsNeverReplacedOrDeleted) {
  struct Row {
    const char* name;
    bool link;
    int noteDays;  // the change removes the note of day 1, or changes it
    const char* action;
  };
  const Row rows[] = {
      {"removing the last note", false, 1, "Cannot delete file"},
      {"removing the last note, through a link", true, 1, "Cannot delete file"},
      {"changing a note", false, 2, "Cannot create file"},
      {"changing a note, through a link", true, 2, "Cannot create file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ResetEngine();
    TempFolder here, elsewhere;
    ExeDir = here.Dir();
    const std::string content = FileOfDays(1, row.noteDays);
    const std::string real = row.link ? elsewhere.File("notes.dat") : here.File("Aq2001.dat");
    std::ofstream(real, std::ios::binary) << content;
    if (row.link) fs::create_symlink(real, here.File("Aq2001.dat"));
    fs::permissions(real, fs::perms(0444));
    SelectDate(1, 1, 2001);
    DayNotes[1] = {};

    const std::string error = FailedSave();
    EXPECT_TRUE(Contains(error, row.action)) << error;
    EXPECT_TRUE(Contains(error, NotesFileName(2001))) << error;
    EXPECT_TRUE(Contains(error, "Permission denied")) << error;
    EXPECT_TRUE(fs::exists(real));
    EXPECT_EQ(ReadFileBytes(real, 1 << 20), content);
    if (row.link) {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(here.File("Aq2001.dat"))));
    }
    // The year cannot be left while its change cannot be saved.
    EXPECT_THROW(SelectDate(1, 1, 2002), FileError);
    EXPECT_EQ(Selection.SelYear, 2001);
  }
}

TEST_F(NotesSafety, AnUnattendedEndKeepsTheNotesInTheStateFolder) {
  TempFolder state;
  const char* old = std::getenv("XDG_STATE_HOME");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_STATE_HOME", state.Dir().c_str(), 1);
  SelectDate(1, 1, 2001);
  DayNotes[2] = {1, "two"};
  EXPECT_EQ(RecoveredNotesFiles(), std::vector<std::string>{});
  const std::string path = WriteRecoveryNotes(2001);
  EXPECT_EQ(FolderOf(path) + "/", state.Dir() + "almaquin/");
  EXPECT_EQ(ReadFileBytes(path, 1 << 20), "[0201]\r\n\ttwo\r\n");
  EXPECT_EQ(RecoveredNotesFiles(), std::vector<std::string>{path});
  ::setenv("XDG_STATE_HOME", "relative/is/ignored", 1);
  if (const char* home = std::getenv("HOME")) {
    EXPECT_EQ(RecoveryFolder(), std::string(home) + "/.local/state/almaquin/");
  }
  if (old != nullptr)
    ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
}

// The start-up takes only what it can prove is its own: the calendar's unique temporary
// names anywhere, the old names only beside its own files in its own folder, and those
// into the versions folder.
TEST_F(NotesSafety, TheStartUpCleanupLeavesTheUsersFilesInALinkedFolder) {
  TempFolder synced;
  synced.Write("calendar.txt", "[0101]\r\n\tNew Year\r\n");
  synced.Write("calendar.txt.new2", "the user's own");
  synced.Write("almaquin.conf", "Latitude=10\r\n");
  synced.Write("almaquin.conf.new1", "the user's own");
  synced.Write("calendar.txt.aqsave-Ab3dE6fG7hJ9", "a dead save");
  for (const char* name : {"calendar.txt.new2", "almaquin.conf.new1"})
    fs::last_write_time(synced.File(name), fs::file_time_type::clock::now() - std::chrono::hours(1));
  fs::create_symlink(synced.File("calendar.txt"), folder_.File("Aq2001.dat"));
  fs::create_symlink(synced.File("almaquin.conf"), folder_.File("Almaquin.ini"));
  fs::create_directory(synced.File(VersionsFolderName));
  synced.Write(std::string(VersionsFolderName) + "/calendar.txt.20261217-131500.000001.aqsave-Ab3dE6fG7hJ9",
               "a dead save of a version");
  folder_.Write("Aq2001.dat.new77", "an old version's dead save");
  fs::last_write_time(folder_.File("Aq2001.dat.new77"),
                      fs::file_time_type::clock::now() - std::chrono::hours(1));

  RemoveLeftoverSaves();
  EXPECT_TRUE(fs::exists(synced.File("calendar.txt.new2")));
  EXPECT_TRUE(fs::exists(synced.File("almaquin.conf.new1")));
  EXPECT_FALSE(fs::exists(synced.File("calendar.txt.aqsave-Ab3dE6fG7hJ9")));
  EXPECT_TRUE(fs::is_empty(synced.File(VersionsFolderName)));
  // An old-style name beside the calendar's own files may still be the user's copy: it is
  // put in the versions folder, whole, and never deleted.
  EXPECT_FALSE(fs::exists(folder_.File("Aq2001.dat.new77")));
  EXPECT_EQ(folder_.Read(std::string(VersionsFolderName) + "/Aq2001.dat.new77"),
            "an old version's dead save");
}

}  // namespace
