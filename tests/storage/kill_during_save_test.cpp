// A loop of saves killed with SIGKILL at random moments: the notes file is always one
// whole version, and the next start leaves no temporary file. CI runs a few rounds;
// tools/kill_during_save.sh runs a thousand (ALMAQUIN_KILL_ROUNDS).
//
// The moments are drawn from a seed that the test prints; ALMAQUIN_KILL_SEED repeats a
// run's draws (the scheduler still decides where in a save each kill lands). Each round
// kills only after the child has said, through a pipe, that its first save is done, so
// every run sees whole versions and a run that sees none fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>

#include "engine.h"
#include "leftover_files.h"
#include "note_versions.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Every day of the year with a ten-line note that names the version.
std::string NoteOf(long version, int k) {
  std::string text;
  for (int line = 1; line <= 10; ++line) {
    if (line > 1) text += "\r\n";
    text += "version " + std::to_string(version) + ", day " + std::to_string(k) + ", line " +
            std::to_string(line);
  }
  return text;
}

std::string FileOfVersion(long version) {
  std::string content;
  for (int k = 1; k <= 366; ++k) {
    int day = 0, month = 0;
    DateOfDayIndex(k, day, month);
    char header[32];
    std::snprintf(header, sizeof header, "[%02d%02d]\r\n", day, month);
    content += header;
    for (int line = 1; line <= 10; ++line)
      content += "\tversion " + std::to_string(version) + ", day " + std::to_string(k) + ", line " +
                 std::to_string(line) + "\r\n";
  }
  return content;
}

int Rounds() {
  const char* rounds = std::getenv("ALMAQUIN_KILL_ROUNDS");
  return rounds != nullptr ? std::atoi(rounds) : 25;
}

std::uint32_t Seed() {
  const char* seed = std::getenv("ALMAQUIN_KILL_SEED");
  return seed != nullptr ? static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10))
                         : std::random_device{}();
}

// The next start's view of the folder: the versions folder holds only kept versions.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != VersionsFolderName && !IsVersionName(name)) names.insert(name);
  }
  return names;
}

TEST(KillDuringSave, TheFileIsAlwaysOneWholeVersionAndTheNextStartCleansUp) {
  ResetEngine();
  TempFolder folder;
  ExeDir = folder.Dir();
  const std::uint32_t seed = Seed();
  std::cout << "seed " << seed << " (ALMAQUIN_KILL_SEED=" << seed << " repeats the draws)\n";
  std::mt19937 random(seed);
  std::set<long> versionsSeen;
  int leftovers = 0;
  long nextVersion = 1;
  const int rounds = Rounds();
  for (int round = 0; round < rounds; ++round) {
    const long firstVersion = nextVersion;
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(saved[0]);
      for (long version = firstVersion;; ++version) {
        for (int k = 1; k <= 366; ++k) DayNotes[k] = {1, NoteOf(version, k)};
        SaveYearNotes(2001);
        if (version == firstVersion) {
          const char byte = 1;
          if (::write(saved[1], &byte, 1) != 1) _exit(1);
        }
      }
    }
    ::close(saved[1]);
    char byte = 0;
    ASSERT_EQ(::read(saved[0], &byte, 1), 1) << "round " << round << ": no first save";
    ::close(saved[0]);
    // Then a few more saves, killed at a drawn moment.
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

    // The file: exactly one version as written, at least the round's first.
    const std::string content = folder.Read("Aq2001.dat");
    const long version = std::atol(content.c_str() + std::string("[0101]\r\n\tversion ").size());
    ASSERT_EQ(content, FileOfVersion(version)) << "round " << round;
    ASSERT_GE(version, firstVersion) << "round " << round;
    versionsSeen.insert(version);
    nextVersion = version + 1000;

    // The next start.
    leftovers += static_cast<int>(RemoveLeftoverSaves().size());
    const std::set<std::string> onlyTheFile = {"Aq2001.dat"};
    ASSERT_EQ(NamesIn(folder.Dir()), onlyTheFile) << "round " << round;
  }
  std::cout << rounds << " kills, " << leftovers << " leftovers removed at the next start, "
            << versionsSeen.size() << " whole versions seen\n";
  EXPECT_GE(versionsSeen.size(), 1u) << "no whole version seen";
  ResetEngine();
}

}  // namespace
