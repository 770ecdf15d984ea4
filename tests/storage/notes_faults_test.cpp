// Faults of the file system and bad file content, produced for real (the tests run as
// root in CI, where permission bits alone stop nothing).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "day_notes.h"
#include "engine.h"
#include "file_io.h"
#include "note_versions.h"
#include "temp_folder.h"
#include "unprivileged_user.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Files this process writes may not grow beyond the limit, as on a full disk: the write
// fails with "File too large" instead of the signal ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Everything under the folder, names and bytes, to show that a failed write left it as
// it was, temporary files included. The previous versions that a save keeps before it
// writes are not counted: a save that fails after keeping one leaves the file as it was.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == VersionsFolderName || IsVersionName(name)) continue;
    std::string content = "(folder)";
    if (entry.is_regular_file()) content = ReadBytes(entry.path());
    entries[entry.path().string()] = content;
  }
  return entries;
}

// What a path is: a replacement shows in the inode, a write in the size or the time.
std::string Describe(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  return "inode " + std::to_string(st.st_ino) + ", mode " + std::to_string(st.st_mode) +
         ", size " + std::to_string(st.st_size) + ", modified " +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

const std::string LongNote(1000, 'x');

struct WriteFault {
  const char* name;
  const char* reason;  // the system's text for the fault
  // Sets ExeDir; may put an old file of 2001 in place.
  std::function<void(const TempFolder&)> arrange;
  // Starts the fault; it lasts as long as the returned object and is then repaired.
  // No object: the fault cannot be produced on this machine.
  std::function<std::shared_ptr<void>(const TempFolder&)> start;
};

class Repair {
 public:
  explicit Repair(std::function<void()> repair) : repair_(std::move(repair)) {}
  ~Repair() { repair_(); }
  Repair(const Repair&) = delete;
  Repair& operator=(const Repair&) = delete;

 private:
  std::function<void()> repair_;
};

std::shared_ptr<void> OnEnd(std::function<void()> repair) {
  return std::make_shared<Repair>(std::move(repair));
}

// The unprivileged user comes last: where it cannot be had, the rest still ran.
const WriteFault WriteFaults[] = {
    {"disk runs out of room", "File too large",
     [](const TempFolder& folder) {
       ExeDir = folder.Dir();
       folder.Write("Aq2001.dat", "[1003]\r\n\tten March\r\n");
     },
     [](const TempFolder&) -> std::shared_ptr<void> { return std::make_shared<FileSizeLimit>(256); }},
    {"folder missing", "No such file or directory",
     [](const TempFolder& folder) { ExeDir = folder.Dir() + "gone/"; },
     [](const TempFolder& folder) -> std::shared_ptr<void> {
       return OnEnd([dir = folder.Dir()] { fs::create_directory(dir + "gone"); });
     }},
    {"folder is a file", "Not a directory",
     [](const TempFolder& folder) {
       folder.Write("plain", "a file");
       ExeDir = folder.File("plain") + "/";
     },
     [](const TempFolder& folder) -> std::shared_ptr<void> {
       return OnEnd([path = folder.File("plain")] {
         fs::remove(path);
         fs::create_directory(path);
       });
     }},
    {"read-only folder", "Permission denied",
     [](const TempFolder& folder) {
       ExeDir = folder.Dir();
       folder.Write("Aq2001.dat", "[1003]\r\n\tten March\r\n");
     },
     [](const TempFolder& folder) -> std::shared_ptr<void> {
       fs::permissions(folder.Dir(), fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
       auto user = std::make_shared<UnprivilegedUser>();
       if (!user->Active()) return nullptr;
       return OnEnd([user, dir = folder.Dir()]() mutable {
         user.reset();
         fs::permissions(dir, fs::perms::owner_all);
       });
     }},
};

class NotesFaults : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngine(); }
  void TearDown() override { ResetEngine(); }
};

TEST_F(NotesFaults, AFailedWriteKeepsTheYearItsNotesAndTheOldFile) {
  for (const WriteFault& fault : WriteFaults) {
    SCOPED_TRACE(fault.name);
    ResetEngine();
    TempFolder folder;
    fault.arrange(folder);
    const bool hadFile = FileExists(NotesFileName(2001));
    SelectDate(10, 3, 2001);
    DayNotes[DayIndexOf(11, 3)] = {1, LongNote};
    MoveableList.push_back({1, 2, 3, 0, "Name"});
    const auto notes = DayNotes;
    const std::string caption = Selection.WindowCaption;
    const auto files = Snapshot(folder.Dir());

    std::string leaveError = "(none)", endError = "(none)";
    std::map<std::string, std::string> filesAfter;
    {
      const auto active = fault.start(folder);
      if (!active) GTEST_SKIP() << "cannot act as an unprivileged user here";
      try {
        SelectDate(1, 1, 2002);
      } catch (const FileError& e) {
        leaveError = e.what();
      }
      try {
        ShutdownEngine();
      } catch (const FileError& e) {
        endError = e.what();
      }
      filesAfter = Snapshot(folder.Dir());
    }

    for (const std::string& error : {leaveError, endError}) {
      EXPECT_TRUE(Contains(error, NotesFileName(2001))) << error;
      EXPECT_TRUE(Contains(error, fault.reason)) << error;
    }
    EXPECT_EQ(Selection.SelYear, 2001);
    EXPECT_EQ(Selection.SelMonth, 3);
    EXPECT_EQ(Selection.SelDay, 10);
    EXPECT_EQ(Selection.WindowCaption, caption);
    for (int k = 0; k < NoteSlots; ++k) EXPECT_EQ(DayNotes[k].Text, notes[k].Text) << k;
    EXPECT_EQ(filesAfter, files) << "old file byte for byte, no temporary left";
    EXPECT_TRUE(MoveableList.empty());

    // Once the fault is repaired nothing typed is lost.
    SelectDate(1, 1, 2002);
    EXPECT_EQ(ReadBytes(NotesFileName(2001)),
              (hadFile ? "[1003]\r\n\tten March\r\n"s : ""s) + "[1103]\r\n\t" + LongNote + "\r\n");
  }
}

TEST_F(NotesFaults, AReadOnlyFolderKeepsTheFileOfAYearWhoseNotesWereRemoved) {
  TempFolder folder;
  ExeDir = folder.Dir();
  folder.Write("Aq2001.dat", "[1003]\r\n\tten March\r\n");
  SelectDate(10, 3, 2001);
  DayNotes[DayIndexOf(10, 3)] = {};
  fs::permissions(folder.Dir(), fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  std::string error = "(none)";
  {
    UnprivilegedUser user;
    if (!user.Active()) GTEST_SKIP() << "cannot act as an unprivileged user here";
    try {
      SelectDate(1, 1, 2002);
    } catch (const FileError& e) {
      error = e.what();
    }
  }
  EXPECT_TRUE(Contains(error, "Cannot delete file \"" + NotesFileName(2001))) << error;
  EXPECT_EQ(Selection.SelYear, 2001);
  EXPECT_EQ(folder.Read("Aq2001.dat"), "[1003]\r\n\tten March\r\n");
}

struct UnreadableFile {
  const char* name;
  const char* reason;
  std::function<void(const TempFolder&, const std::string& path)> make;
  bool unprivileged;  // the fault needs permission bits to apply
};

// The unprivileged user comes last: where it cannot be had, the rest still ran.
const UnreadableFile UnreadableFiles[] = {
    {"directory in place of the file", "Is a directory",
     [](const TempFolder&, const std::string& path) {
       fs::create_directory(path);
       WriteBytes(path + "/inside", "kept");
     },
     false},
    {"larger than any notes file", "File too large",
     [](const TempFolder&, const std::string& path) {
       WriteBytes(path, "[0101]\r\n\tNew Year\r\n");
       fs::resize_file(path, MaxNotesFileBytes + 1);  // sparse: costs no disk space
     },
     false},
    {"a pipe", "Not a regular file",
     [](const TempFolder&, const std::string& path) { ::mkfifo(path.c_str(), 0644); }, false},
    {"no permission to read", "Permission denied",
     [](const TempFolder& folder, const std::string& path) {
       fs::permissions(folder.Dir(), fs::perms::all);
       WriteBytes(path, "[0101]\r\n\tNew Year\r\n");
       fs::permissions(path, fs::perms::none);
     },
     true},
};

TEST_F(NotesFaults, AnUnreadableFileIsReportedAfterTheWholeSelectionAndNeverWritten) {
  for (const UnreadableFile& row : UnreadableFiles) {
    SCOPED_TRACE(row.name);
    ResetEngine();
    TempFolder folder;
    ExeDir = folder.Dir();
    const std::string path = NotesFileName(2001);
    row.make(folder, path);
    const std::string before = Describe(path);

    std::unique_ptr<UnprivilegedUser> user;
    if (row.unprivileged) {
      user = std::make_unique<UnprivilegedUser>();
      if (!user->Active()) GTEST_SKIP() << "cannot act as an unprivileged user here";
    }
    auto selectExpectingTheError = [&](int day, int month, int year) {
      std::string error = "(none)";
      try {
        SelectDate(day, month, year);
      } catch (const FileError& e) {
        error = e.what();
      }
      EXPECT_TRUE(Contains(error, path)) << error;
      EXPECT_TRUE(Contains(error, row.reason)) << error;
    };

    SelectDate(1, 1, 2000);
    DayNotes[1] = {1, "in 2000"};
    selectExpectingTheError(15, 6, 2001);
    EXPECT_EQ(folder.Read("Aq2000.dat"), "[0101]\r\n\tin 2000\r\n") << "the year left is saved";
    EXPECT_EQ(Selection.SelYear, 2001);
    EXPECT_EQ(Selection.SelMonth, 6);
    EXPECT_EQ(Selection.SelDay, 15);
    EXPECT_EQ(Selection.SelIndex, DayIndexOf(15, 6));
    EXPECT_EQ(Selection.MonthCaption, "June 2001");
    EXPECT_EQ(Selection.WindowCaption, "Almaquin - Friday 15 June 2001");
    EXPECT_EQ(UnreadableNotesYear, 2001);
    for (int k = 1; k <= 366; ++k) EXPECT_EQ(DayNotes[k].HasNote, 0) << k;

    // Neither a note typed meanwhile, nor leaving the year, nor program end touch it.
    DayNotes[2] = {1, "typed"};
    EXPECT_NO_THROW(SelectDate(16, 7, 2001));
    EXPECT_NO_THROW(SelectDate(1, 1, 2002));
    EXPECT_EQ(UnreadableNotesYear, 0);
    EXPECT_EQ(Describe(path), before);
    // Selected again: told again; with no notes at all its file is still not deleted.
    selectExpectingTheError(1, 1, 2001);
    EXPECT_NO_THROW(ShutdownEngine());
    user.reset();
    EXPECT_EQ(Describe(path), before);
  }
}

TEST_F(NotesFaults, AnUnreadableNextYearLeavesTheFirstWeekAsItWas) {
  TempFolder folder;
  ExeDir = folder.Dir();
  fs::create_directory(NotesFileName(2024));
  DayNotes[368] = {1, "kept"};
  try {
    LoadNextYearFirstWeek(2023);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_TRUE(Contains(e.what(), NotesFileName(2024))) << e.what();
  }
  EXPECT_EQ(DayNotes[368].Text, "kept");
  EXPECT_EQ(UnreadableNotesYear, 0);
  SelectDate(31, 12, 2023);
  EXPECT_NO_THROW(ShutdownEngine());
}

// Any content reads without a crash into valid notes, and writing them back is a fixed
// point: the file in normal form reads back to the same notes and the same bytes.
TEST_F(NotesFaults, AnyContentReadsIntoNotesThatSurviveTheirOwnFile) {
  TempFolder folder;
  ExeDir = folder.Dir();
  std::vector<std::string> contents = {
      std::string(1 << 20, 'x'),
      "[0101]\r\n\t" + std::string(1 << 20, 'y'),
      std::string(1000, '\0'),
      "[0101]\0\r\n\t\0\0\r\n[\0\0\0\0]\r\n\ta\r\n"s,
  };
  std::string headersOnly;
  for (int k = 1; k <= 366; ++k) {
    int day = 0, month = 0;
    DateOfDayIndex(k, day, month);
    // Appended piece by piece: GCC 12's optimiser warns falsely (-Wrestrict) about
    // "text" + std::string.
    headersOnly.append("[")
        .append(std::to_string(100 + day).substr(1))
        .append(std::to_string(100 + month).substr(1))
        .append("]\n");
  }
  contents.push_back(headersOnly);
  const std::string alphabet = "[[[]\t\t\r\n\n  0123\0\xFF\xE9\xA0z"s;
  std::mt19937 random(20240229);
  for (int n = 0; n < 300; ++n) {
    std::string content;
    const std::size_t length = random() % 600;
    for (std::size_t i = 0; i < length; ++i) content += alphabet[random() % alphabet.size()];
    contents.push_back(content);
  }

  for (std::size_t n = 0; n < contents.size(); ++n) {
    SCOPED_TRACE("content " + std::to_string(n));
    folder.Write("Aq2001.dat", contents[n]);
    ResetDayNotes();
    ASSERT_NO_THROW(LoadYearNotes(2001));
    const auto loaded = DayNotes;
    for (int k = 1; k <= 366; ++k) {
      EXPECT_EQ(loaded[k].HasNote, loaded[k].Text.empty() ? 0 : 1) << k;
      EXPECT_EQ(loaded[k].Text, TrimTrailingBlanks(loaded[k].Text)) << k;
    }
    SaveYearNotes(2001);
    const std::string normal = folder.Read("Aq2001.dat");
    ResetDayNotes();
    LoadYearNotes(2001);
    for (int k = 1; k <= 366; ++k) ASSERT_EQ(DayNotes[k].Text, loaded[k].Text) << k;
    // Written afresh: a copy that never read the file (a removed file that this copy
    // knew would count as removed by someone else).
    const auto reread = DayNotes;
    ResetDayNotes();
    DayNotes = reread;
    fs::remove(folder.File("Aq2001.dat"));
    SaveYearNotes(2001);
    EXPECT_EQ(folder.Read("Aq2001.dat"), normal);
  }
}

}  // namespace
