// The one replace function every writer uses: links, read-only targets, planted names and
// the leftovers of saves that died.
#include "file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "unprivileged_user.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

bool IsLink(const std::string& path) {
  return fs::is_symlink(fs::symlink_status(path));
}

unsigned PermissionsOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

struct LinkCase {
  const char* name;
  // Makes folder/Aq2001.dat a link (or a chain of them) and returns the file it ends at.
  std::function<std::string(const TempFolder& folder, const TempFolder& elsewhere)> make;
};

const LinkCase LinkCases[] = {
    {"absolute link to another folder",
     [](const TempFolder& folder, const TempFolder& elsewhere) {
       elsewhere.Write("Aq2001.dat", "old");
       fs::create_symlink(elsewhere.File("Aq2001.dat"), folder.File("Aq2001.dat"));
       return elsewhere.File("Aq2001.dat");
     }},
    {"relative link, counted from its own folder",
     [](const TempFolder& folder, const TempFolder&) {
       fs::create_directory(folder.File("synced"));
       folder.Write("synced/notes.dat", "old");
       fs::create_symlink("synced/notes.dat", folder.File("Aq2001.dat"));
       return folder.File("synced/notes.dat");
     }},
    {"chain of two links",
     [](const TempFolder& folder, const TempFolder& elsewhere) {
       elsewhere.Write("real.dat", "old");
       fs::create_symlink(elsewhere.File("real.dat"), elsewhere.File("middle.dat"));
       fs::create_symlink(elsewhere.File("middle.dat"), folder.File("Aq2001.dat"));
       return elsewhere.File("real.dat");
     }},
    {"dangling link: the file it names is made",
     [](const TempFolder& folder, const TempFolder& elsewhere) {
       fs::create_symlink(elsewhere.File("later.dat"), folder.File("Aq2001.dat"));
       return elsewhere.File("later.dat");
     }},
};

TEST(WriteFileReplacing, AFollowedLinkStaysAndTheFileItPointsToIsReplacedInItsFolder) {
  for (const LinkCase& row : LinkCases) {
    SCOPED_TRACE(row.name);
    TempFolder folder, elsewhere;
    const std::string real = row.make(folder, elsewhere);
    if (fs::exists(real)) fs::permissions(real, fs::perms(0640));
    const auto namesBefore = Names(folder.Dir());
    const auto elsewhereBefore = Names(elsewhere.Dir());

    WriteFileReplacing(folder.File("Aq2001.dat"), "new", std::nullopt, Links::Follow);

    EXPECT_TRUE(IsLink(folder.File("Aq2001.dat")));
    EXPECT_EQ(folder.Read("Aq2001.dat"), "new");
    EXPECT_FALSE(IsLink(real));
    if (elsewhereBefore.contains(fs::path(real).filename().string())) {
      EXPECT_EQ(PermissionsOf(real), 0640u);
    }
    EXPECT_EQ(Names(folder.Dir()), namesBefore) << "no temporary file left";
    auto elsewhereAfter = elsewhereBefore;
    if (real.starts_with(elsewhere.Dir())) elsewhereAfter.insert(fs::path(real).filename());
    EXPECT_EQ(Names(elsewhere.Dir()), elsewhereAfter) << "no temporary file left";
  }
}

TEST(WriteFileReplacing, ALinkNotFollowedGivesWayToAPlainFileAndItsTargetIsUntouched) {
  TempFolder folder, elsewhere;
  elsewhere.Write("outside", "theirs");
  fs::create_symlink(elsewhere.File("outside"), folder.File("Almaquin.inf"));
  WriteFileReplacing(folder.File("Almaquin.inf"), "ours");
  EXPECT_FALSE(IsLink(folder.File("Almaquin.inf")));
  EXPECT_EQ(folder.Read("Almaquin.inf"), "ours");
  EXPECT_EQ(elsewhere.Read("outside"), "theirs");
}

TEST(WriteFileReplacing, LinksPlantedAtTheOldPredictableNamesLeadNowhere) {
  TempFolder folder, elsewhere;
  elsewhere.Write("victim", "theirs");
  folder.Write("Aq2001.dat", "old");
  // The names that earlier versions used for their copy, for this process and others.
  for (const int pid : {static_cast<int>(::getpid()), 300, 301, 32768})
    fs::create_symlink(elsewhere.File("victim"),
                       folder.File("Aq2001.dat.new" + std::to_string(pid)));
  const auto before = Names(folder.Dir());
  WriteFileReplacing(folder.File("Aq2001.dat"), "new", std::nullopt, Links::Follow);
  EXPECT_EQ(folder.Read("Aq2001.dat"), "new");
  EXPECT_FALSE(IsLink(folder.File("Aq2001.dat")));
  EXPECT_EQ(elsewhere.Read("victim"), "theirs");
  EXPECT_EQ(Names(folder.Dir()), before);
}

TEST(WriteFileReplacing, KeepsOrSetsThePermissions) {
  TempFolder folder;
  folder.Write("kept", "old");
  fs::permissions(folder.File("kept"), fs::perms(0604));
  WriteFileReplacing(folder.File("kept"), "new");
  EXPECT_EQ(PermissionsOf(folder.File("kept")), 0604u);
  WriteFileReplacing(folder.File("given"), "new", 0751u);
  EXPECT_EQ(PermissionsOf(folder.File("given")), 0751u);
  const mode_t mask = ::umask(022);
  WriteFileReplacing(folder.File("fresh"), "new");
  ::umask(mask);
  EXPECT_EQ(PermissionsOf(folder.File("fresh")), 0644u);
}

TEST(WriteFileReplacing, AReadOnlyFileIsNotReplacedAsInAReadOnlyFolder) {
  for (const Links links : {Links::Replace, Links::Follow}) {
    TempFolder folder;
    folder.Write("Almaquin.ini", "Latitude=10\r\n");
    fs::permissions(folder.File("Almaquin.ini"), fs::perms(0444));
    fs::permissions(folder.Dir(), fs::perms(0777));
    const auto before = Names(folder.Dir());
    std::string error = "(none)";
    {
      UnprivilegedUser user;
      if (!user.Active()) GTEST_SKIP() << "cannot act as an unprivileged user here";
      try {
        WriteFileReplacing(folder.File("Almaquin.ini"), "Latitude=20\r\n", std::nullopt, links);
      } catch (const FileError& e) {
        error = e.what();
      }
    }
    EXPECT_EQ(error,
              "Cannot create file \"" + folder.File("Almaquin.ini") + "\". Permission denied");
    EXPECT_EQ(folder.Read("Almaquin.ini"), "Latitude=10\r\n");
    EXPECT_EQ(Names(folder.Dir()), before);
  }
}

// A content made while it is written arrives whole, in its order, whatever the sizes of
// its pieces; a producer that fails or a disk that refuses a piece leaves the old file.
TEST(StreamFileReplacing, PiecesOfAnySizeMakeTheWholeFile) {
  TempFolder folder;
  std::string expected;
  StreamFileReplacing(folder.File("big"), [&](const ContentSink& sink) {
    for (const std::size_t size : {0u, 1u, 70000u, 3u, 65535u, 65536u, 200000u, 7u}) {
      const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
      expected += piece;
      sink(piece);
    }
  });
  EXPECT_EQ(folder.Read("big"), expected);
}

// In a child process: streams four megabytes under a limit of one and a half, and ends
// with status 0 after printing the FileError it got.
[[noreturn]] void StreamPastASizeLimit(const std::string& path, const std::string& megabyte) {
  const rlimit limit{3 << 19, 3 << 19};
  ::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  try {
    StreamFileReplacing(path, [&](const ContentSink& sink) {
      for (int i = 0; i < 4; ++i) sink(megabyte);
    });
  } catch (const FileError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::_Exit(0);
  }
  std::_Exit(1);
}

TEST(StreamFileReplacing, AFailureKeepsTheOldFileAndLeavesNoCopy) {
  TempFolder folder;
  folder.Write("out.ics", "old");
  const auto before = Names(folder.Dir());
  const std::string megabyte(1 << 20, 'x');
  EXPECT_THROW(StreamFileReplacing(folder.File("out.ics"),
                                   [&](const ContentSink& sink) {
                                     sink(megabyte);
                                     throw FileError("the producer failed");
                                   }),
               FileError);
  EXPECT_EQ(folder.Read("out.ics"), "old");
  EXPECT_EQ(Names(folder.Dir()), before);

  // A file size limit makes the disk refuse the second megabyte (EFBIG).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StreamPastASizeLimit(folder.File("out.ics"), megabyte), ::testing::ExitedWithCode(0),
              "Cannot write file .*out.ics.*File too large");
  EXPECT_EQ(folder.Read("out.ics"), "old");
  EXPECT_EQ(Names(folder.Dir()), before);
}

TEST(FollowLinks, ALoopOfLinksIsAnError) {
  TempFolder folder;
  fs::create_symlink(folder.File("b"), folder.File("a"));
  fs::create_symlink(folder.File("a"), folder.File("b"));
  EXPECT_THROW(FollowLinks(folder.File("a")), FileError);
  EXPECT_THROW(WriteFileReplacing(folder.File("a"), "x", std::nullopt, Links::Follow), FileError);
  EXPECT_EQ(FollowLinks(folder.File("plain")), folder.File("plain"));
}

bool OwnName(const std::string& name) {
  return name == "Aq2001.dat" || name == "Almaquin.ini";
}

// A leftover's name, whether the start-up removes it and how it is made.
struct Leftover {
  const char* name;
  bool removed;
};

TEST(RemoveLeftoverTemporaryFiles, RemovesOnlyOwnDeadLeftovers) {
  TempFolder folder;
  const Leftover rows[] = {
      {"Aq2001.dat.aqsave-Ab3dE6fG7hJ9", true},
      {"Almaquin.ini.aqsave-000000000000", true},
      {"Aq2001.dat.new4242", true},              // an earlier version's copy, old enough
      {"Aq2001.dat", false},                     // the file itself
      {"Other.txt.aqsave-Ab3dE6fG7hJ9", false},  // not a file of ours
      {"Aq2001.dat.aqsave-short", false},
      {"Aq2001.dat.aqsave-Ab3dE6fG7hJ9.bak", false},
      {"Aq2001.dat.newer", false},
  };
  for (const Leftover& row : rows) folder.Write(row.name, "x");
  const auto oldTime = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(folder.File("Aq2001.dat.new4242"), oldTime);
  // An earlier version's copy of a minute ago may belong to a copy still saving.
  folder.Write("Aq2001.dat.new4243", "x");
  // A save in progress holds its copy locked.
  folder.Write("Aq2001.dat.aqsave-InProgress00", "x");
  const int busy = ::open(folder.File("Aq2001.dat.aqsave-InProgress00").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  // A link of the pattern is not a file a save made.
  fs::create_symlink(folder.File("Aq2001.dat"), folder.File("Aq2001.dat.aqsave-LinkLinkLink"));

  const auto removed =
      RemoveLeftoverTemporaryFiles(folder.Dir(), OwnName, OldTemporaryNames::Included);
  ::close(busy);

  const auto names = Names(folder.Dir());
  for (const Leftover& row : rows) EXPECT_EQ(!names.contains(row.name), row.removed) << row.name;
  EXPECT_TRUE(names.contains("Aq2001.dat.new4243"));
  EXPECT_TRUE(names.contains("Aq2001.dat.aqsave-InProgress00"));
  EXPECT_TRUE(names.contains("Aq2001.dat.aqsave-LinkLinkLink"));
  EXPECT_EQ(removed.size(), 3u);

  // Elsewhere (the folder a linked notes file lives in) an old-style name is the user's.
  TempFolder elsewhere;
  elsewhere.Write("Aq2001.dat.new4242", "the user's");
  fs::last_write_time(elsewhere.File("Aq2001.dat.new4242"), oldTime);
  elsewhere.Write("Aq2001.dat.aqsave-Ab3dE6fG7hJ9", "x");
  EXPECT_EQ(RemoveLeftoverTemporaryFiles(elsewhere.Dir(), OwnName),
            std::vector<std::string>{"Aq2001.dat.aqsave-Ab3dE6fG7hJ9"});
  EXPECT_EQ(Names(elsewhere.Dir()), std::set<std::string>{"Aq2001.dat.new4242"});
}

// One byte through a pipe: the two processes meet there instead of guessing with sleeps.
void Send(int fd) {
  const char byte = 1;
  ASSERT_EQ(::write(fd, &byte, 1), 1);
}
bool Receive(int fd) {
  char byte = 0;
  return ::read(fd, &byte, 1) == 1;
}

TEST(FolderLock, GivesUpOnAHolderThatKeepsItAndSaysSoThenWaitsForOneThatLetsGo) {
  TempFolder folder;
  int held[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    FolderLock holder(folder.Dir());
    if (!holder.Held()) _exit(1);
    Send(held[1]);
    Receive(release[0]);
    _exit(0);  // the lock goes with the process
  }
  ASSERT_TRUE(Receive(held[0]));
  {
    const FolderLock busy(folder.Dir(), std::chrono::milliseconds(0));
    EXPECT_FALSE(busy.Held());
    EXPECT_EQ(busy.Error(), EWOULDBLOCK);
    EXPECT_THROW(busy.Require(folder.File("Aq2001.dat")), FileBusyError);
  }
  // Let go while this process is waiting, or before: either way it gets the lock.
  Send(release[1]);
  const FolderLock waiting(folder.Dir(), std::chrono::minutes(5));
  EXPECT_TRUE(waiting.Held());
  EXPECT_NO_THROW(waiting.Require(folder.File("Aq2001.dat")));
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);

  // A folder that is not there cannot be locked, and that is no "busy".
  const FolderLock missing(folder.File("gone"));
  EXPECT_FALSE(missing.Held());
  EXPECT_EQ(missing.Error(), ENOENT);
  try {
    missing.Require(folder.File("gone/Aq2001.dat"));
    ADD_FAILURE() << "no error";
  } catch (const FileBusyError&) {
    ADD_FAILURE() << "told as busy";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos);
  }
}

// A writer that truncates the file and writes it again in pieces of 4 KB, one piece each
// time the reader pauses between its two reads.
class PiecewiseWriter {
 public:
  PiecewiseWriter(const std::string& path, std::string content, int pieces)
      : path_(path), content_(std::move(content)), pieces_(pieces) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  }
  ~PiecewiseWriter() {
    ::close(fd_);
    SettleWait = saved_;
  }
  PiecewiseWriter(const PiecewiseWriter&) = delete;
  PiecewiseWriter& operator=(const PiecewiseWriter&) = delete;

  // Writes the first piece and puts the rest between the reader's reads.
  void Start() {
    WritePiece();
    SettleWait = [this](int) { WritePiece(); };
  }
  bool Done() const { return written_ >= content_.size(); }

 private:
  void WritePiece() {
    if (Done() || pieces_-- <= 0) return;
    const std::size_t n = std::min<std::size_t>(4096, content_.size() - written_);
    ASSERT_EQ(::pwrite(fd_, content_.data() + written_, n, static_cast<off_t>(written_)),
              static_cast<ssize_t>(n));
    written_ += n;
  }

  std::string path_;
  std::string content_;
  int pieces_;
  int fd_ = -1;
  std::size_t written_ = 0;
  std::function<void(int)> saved_ = SettleWait;
};

TEST(ReadSettledFileIfExists, AFileBeingWrittenInPlaceIsReadOnlyOnceItStandsStill) {
  TempFolder folder;
  const std::string path = folder.File("Aq2001.dat");
  std::string year;
  for (int i = 0; year.size() < 90000; ++i) year += "[0101]\r\n\tline " + std::to_string(i) + "\r\n";
  folder.Write("Aq2001.dat", "old");
  {
    // Still being written after every try: an error, never half of the file.
    PiecewiseWriter writer(path, year, 1000);
    writer.Start();
    try {
      ReadSettledFileIfExists(path, 1 << 20);
      ADD_FAILURE() << "a half-written file was taken";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("still writing"), std::string::npos) << e.what();
    }
  }
  {
    // Done after three more pieces: the whole file, as the writer meant it.
    folder.Write("Aq2001.dat", "old");
    PiecewiseWriter writer(path, year.substr(0, 4 * 4096), 4);
    writer.Start();
    EXPECT_EQ(ReadSettledFileIfExists(path, 1 << 20), year.substr(0, 4 * 4096));
    EXPECT_TRUE(writer.Done());
  }
  EXPECT_EQ(ReadSettledFileIfExists(folder.File("none"), 1 << 20), std::nullopt);
}

}  // namespace
