// A loop of saves killed with SIGKILL at random moments: the notes file is always one
// whole version, and the next start leaves no temporary file. CI runs a few rounds;
// tools/kill_during_save.sh runs a thousand (ALMAQUIN_KILL_ROUNDS).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>

#include "engine.h"
#include "leftover_files.h"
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

TEST(KillDuringSave, TheFileIsAlwaysOneWholeVersionAndTheNextStartCleansUp) {
  ResetEngine();
  TempFolder folder;
  ExeDir = folder.Dir();
  std::mt19937 random(std::random_device{}());
  std::set<long> versionsSeen;
  int leftovers = 0;
  long nextVersion = 1;
  const int rounds = Rounds();
  for (int round = 0; round < rounds; ++round) {
    const long firstVersion = nextVersion;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (long version = firstVersion;; ++version) {
        for (int k = 1; k <= 366; ++k) DayNotes[k] = {1, NoteOf(version, k)};
        SaveYearNotes(2001);
      }
    }
    // Long enough for a few saves, at a moment nobody chose.
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

    // The file: none yet, or exactly one version as written.
    const std::string content = folder.Read("Aq2001.dat");
    if (!content.empty()) {
      const long version = std::atol(content.c_str() + std::string("[0101]\r\n\tversion ").size());
      ASSERT_EQ(content, FileOfVersion(version)) << "round " << round;
      versionsSeen.insert(version);
      nextVersion = version + 1000;
    }

    // The next start.
    leftovers += static_cast<int>(RemoveLeftoverSaves().size());
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Dir()))
      names.insert(entry.path().filename().string());
    const std::set<std::string> onlyTheFile = {"Aq2001.dat"};
    if (content.empty())
      ASSERT_TRUE(names.empty()) << "round " << round;
    else
      ASSERT_EQ(names, onlyTheFile) << "round " << round;
  }
  std::cout << rounds << " kills, " << leftovers << " leftovers removed at the next start, "
            << versionsSeen.size() << " whole versions seen\n";
  ResetEngine();
}

}  // namespace
