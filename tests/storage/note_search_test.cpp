/*
 * Tests the note search against a temporary folder that SetUp fills with notes in UTF-8 and
 * Windows-1252, names that only look like notes files, a common year holding 29 February, and a
 * directory named like a notes file. Each search goes through NoteFinder::Find, and its days are
 * compared as "year-month-day|line|marked part" rows, newest first. Further tests cover a held,
 * unsaved year that stands in for its file, files changed or removed between searches, searches
 * that must leave every file untouched, and cancellation. The helpers IsNotesFileName,
 * FoldForSearch and OriginalSpan are tested on their own.
 */
#include "note_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine.h"
#include "file_io.h"
#include "temp_folder.h"
#include "text_fold.h"
#include "unprivileged_user.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// A folder of notes as a user's may look: a UTF-8 file, a file brought from Windows in
// Windows-1252, a common year with a note on 29 February, a folder that has the name of
// a notes file, and files that only look like notes files, each holding every word the
// queries look for.
class NoteSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Engine state left by an earlier test would leak into this one, and ExeDir points the engine
    // at the folder that the search reads.
    ResetEngine();
    ExeDir = folder_.Dir();
    folder_.Write("Aq2024.dat",
                  "[0503]\r\n\tDentist at 10:30\r\n"
                  "[1206]\r\n\tBuy bread\r\n\tCall Mrs M\u00FCller about the roof\r\n"
                  "[1507]\r\n\tStra\u00DFenfest, \u00E6sthetics\r\n"
                  "[2512]\r\n\tChristmas dinner with the FAMILY\r\n");
    // Windows-1252: é 0xE9, ë 0xEB, Š 0x8A.
    folder_.Write("Aq1999.dat",
                  "[0102]\r\n\tCaf\xE9 with Zo\xEB\r\n"
                  "[1409]\r\n\tR\xE9sum\xE9 sent to \x8Akoda\r\n");
    // 2023 is a common year, so this note's Dentist is never found: the "dentist" case expects
    // only the 2024 row.
    folder_.Write("Aq2023.dat", "[2902]\r\n\tDentist on a day that 2023 has not\r\n");
    // Each lookalike holds words that several queries look for, so a lookalike that was searched
    // would add a row to those cases and fail them.
    for (const char* lookalike : {"Aq1582.dat", "Aq10000.dat", "aq2001.dat", "Aq2001.dat.bak",
                                  "Aq2001.txt", "XAq2001.dat", "Aq20O1.dat"})
      folder_.Write(lookalike, "[0101]\r\n\tDentist, caf\u00E9, FAMILY, M\u00FCller\r\n");
    // Every non-empty query must report this directory in Unreadable and still search the real
    // files.
    fs::create_directory(folder_.File("Aq2030.dat"));
  }
  void TearDown() override { ResetEngine(); }

  // Each day found as "year-month-day|line|marked part".
  static std::vector<std::string> Rows(const NoteSearchResult& result) {
    std::vector<std::string> rows;
    for (const FoundNote& f : result.Found) {
      // MatchStart and MatchLength index the shown UTF-8 line, not the folded text, so "stras"
      // marks all of "Straß".
      rows.push_back(std::to_string(f.Year) + "-" + std::to_string(f.Month) + "-" +
                     std::to_string(f.Day) + "|" + f.Line + "|" +
                     f.Line.substr(f.MatchStart, f.MatchLength));
    }
    return rows;
  }

  // Only a cancelled search gives no value. Here a missing value fails the test, and an empty
  // result is returned so that the checks that follow still run.
  NoteSearchResult Find(const std::string& query, const HeldYearNotes& held = {}) {
    std::optional<NoteSearchResult> result = finder_.Find(query, held);
    EXPECT_TRUE(result.has_value());
    return result.value_or(NoteSearchResult{});
  }

  TempFolder folder_;
  NoteFinder finder_;
};

TEST_F(NoteSearchTest, FindsEveryDayWhoseNoteHoldsTheTextNewestFirst) {
  const struct {
    const char* name;
    std::string query;
    std::vector<std::string> rows;
  } cases[] = {
      {"a word in the middle of a note", "at 10", {"2024-3-5|Dentist at 10:30|at 10"}},
      {"a word on the second line",
       "about the",
       {"2024-6-12|Call Mrs M\u00FCller about the roof|about the"}},
      {"mixed case in query and note",
       "fAmIlY",
       {"2024-12-25|Christmas dinner with the FAMILY|FAMILY"}},
      {"an accented query finds the plain word",
       "d\u00E8nt\u00EDst",
       {"2024-3-5|Dentist at 10:30|Dentist"}},
      {"a plain query finds the accented word of a UTF-8 file",
       "muller",
       {"2024-6-12|Call Mrs M\u00FCller about the roof|M\u00FCller"}},
      {"an upper-case accented query",
       "M\u00DCLLER",
       {"2024-6-12|Call Mrs M\u00FCller about the roof|M\u00FCller"}},
      {"a Windows-1252 file is read as such and shown in UTF-8",
       "cafe",
       {"1999-2-1|Caf\u00E9 with Zo\u00EB|Caf\u00E9"}},
      {"a Windows-1252 letter outside Latin-1",
       "SKODA",
       {"1999-9-14|R\u00E9sum\u00E9 sent to \u0160koda|\u0160koda"}},
      {"sharp s and ligatures",
       "strassenfest, aesth",
       {"2024-7-15|Stra\u00DFenfest, \u00E6sthetics|Stra\u00DFenfest, \u00E6sth"}},
      {"a match that ends inside a folded letter marks the whole letter",
       "stras",
       {"2024-7-15|Stra\u00DFenfest, \u00E6sthetics|Stra\u00DF"}},
      {"newest first across files",
       "with",
       {"2024-12-25|Christmas dinner with the FAMILY|with",
        "1999-2-1|Caf\u00E9 with Zo\u00EB|with"}},
      {"newest first within a file",
       "t",
       {"2024-12-25|Christmas dinner with the FAMILY|t",
        "2024-7-15|Stra\u00DFenfest, \u00E6sthetics|t",
        "2024-6-12|Call Mrs M\u00FCller about the roof|t", "2024-3-5|Dentist at 10:30|t",
        "1999-9-14|R\u00E9sum\u00E9 sent to \u0160koda|t", "1999-2-1|Caf\u00E9 with Zo\u00EB|t"}},
      {"no match", "dentists", {}},
      {"an empty query finds nothing", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NoteSearchResult result = Find(c.query);
    EXPECT_EQ(Rows(result), c.rows);
    // The empty query is left out of the Unreadable check, so this test does not fix what an empty
    // query reports.
    if (!c.query.empty()) {
      // The folder named like a notes file is named with its reason; the rest is searched.
      ASSERT_EQ(result.Unreadable.size(), 1u);
      // The entry must name the full path and the system's error text.
      EXPECT_NE(result.Unreadable[0].find(folder_.File("Aq2030.dat")), std::string::npos);
      EXPECT_NE(result.Unreadable[0].find("Is a directory"), std::string::npos);
    }
  }
}

TEST_F(NoteSearchTest, AFileThatCannotBeReadIsNamedWithItsReasonAndTheRestIsSearched) {
  folder_.Write("Aq2025.dat", "[0101]\r\n\tDentist again\r\n");
  // Unprivileged, so that the permission bits stop the reading also when the tests run
  // as root; the folder itself stays open to that user.
  ::chmod(folder_.Dir().c_str(), 0755);
  // Every file stays readable by the unprivileged user except Aq2025.dat, whose mode 0 makes the
  // read fail even for a process that began as root.
  for (const auto& entry : fs::directory_iterator(folder_.Dir()))
    if (entry.is_regular_file()) ::chmod(entry.path().c_str(), 0644);
  ::chmod(folder_.File("Aq2025.dat").c_str(), 0);
  UnprivilegedUser user;
  // Without such a user the test is skipped, not failed.
  if (!user.Active()) GTEST_SKIP() << "cannot act as an unprivileged user";
  const NoteSearchResult result = Find("dentist");
  // Only the 2024 Dentist is found, so the failed file did not stop the search of the rest.
  EXPECT_EQ(Rows(result), std::vector<std::string>{"2024-3-5|Dentist at 10:30|Dentist"});
  ASSERT_EQ(result.Unreadable.size(), 2u) << ::testing::PrintToString(result.Unreadable);
  // Newest first, as the days.
  EXPECT_NE(result.Unreadable[0].find(folder_.File("Aq2030.dat")), std::string::npos);
  EXPECT_NE(result.Unreadable[1].find(folder_.File("Aq2025.dat")), std::string::npos);
  EXPECT_NE(result.Unreadable[1].find("Permission denied"), std::string::npos);
}

// The held year's texts are searched in place of its file's.
TEST_F(NoteSearchTest, TheHeldYearReplacesItsFileAndAddsAYearWithoutOne) {
  HeldYearNotes held;
  held.Year = 2024;
  // DayIndexOf(6, 1) is 6 January, which shows as the 2024-1-6 row, while the file's 5 March
  // Dentist is no longer found.
  held.Texts[DayIndexOf(6, 1)] = "Dentist moved, not saved to disk yet";
  // The held text is in Windows-1252 (0xE9) and must come back as UTF-8 é, just as a file's text
  // would.
  held.Texts[DayIndexOf(1, 2)] = "Caf\xE9 in Windows-1252 held in memory";
  const NoteSearchResult result = Find("dentist", held);
  EXPECT_EQ(Rows(result),
            std::vector<std::string>{"2024-1-6|Dentist moved, not saved to disk yet|Dentist"});
  EXPECT_EQ(Rows(Find("cafe", held)),
            (std::vector<std::string>{"2024-2-1|Caf\u00E9 in Windows-1252 held in memory|Caf\u00E9",
                                      "1999-2-1|Caf\u00E9 with Zo\u00EB|Caf\u00E9"}));
  // A held year with no file adds its days to those of the files.
  held.Year = 2040;  // no file yet
  EXPECT_EQ(Rows(Find("moved", held)),
            std::vector<std::string>{"2040-1-6|Dentist moved, not saved to disk yet|moved"});
}

TEST_F(NoteSearchTest, AFileChangedOrRemovedAfterASearchIsReadAgain) {
  // This first search reads Aq2024.dat before it is changed, so the next searches must see the new
  // content.
  EXPECT_EQ(Rows(Find("roof")).size(), 1u);
  // Same size, same second: another program's save replaces the file by a rename.
  std::string content = folder_.Read("Aq2024.dat");
  // ROOT has the same length as roof, so the file keeps its size.
  content.replace(content.find("roof"), 4, "ROOT");
  WriteFileReplacing(folder_.File("Aq2024.dat"), content);
  EXPECT_TRUE(Rows(Find("roof")).empty());
  EXPECT_EQ(Rows(Find("root")).size(), 1u);
  // Rewritten in place, with another length.
  folder_.Write("Aq1999.dat", "[0102]\r\n\tRoot beer\r\n");
  // Aq1999.dat changed in place while the replaced Aq2024.dat keeps its new text, so both rows
  // appear, newest first.
  EXPECT_EQ(Rows(Find("root")),
            (std::vector<std::string>{"2024-6-12|Call Mrs M\u00FCller about the ROOT|ROOT",
                                      "1999-2-1|Root beer|Root"}));
  fs::remove(folder_.File("Aq2024.dat"));
  // A removed file drops its days from the next search.
  EXPECT_EQ(Rows(Find("root")), std::vector<std::string>{"1999-2-1|Root beer|Root"});
}

TEST_F(NoteSearchTest, ASearchChangesNoFileOfTheFolder) {
  const auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder_.Dir())) {
      // Each entry's inode, nanosecond modification time, mode and bytes are recorded, so a
      // replacement by rename, a rewrite or a chmod each changes the map. The Aq2030.dat directory
      // is recorded with empty bytes.
      struct stat st {};
      ::lstat(entry.path().c_str(), &st);
      files[entry.path().filename().string()] =
          std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_nsec) + " " +
          std::to_string(st.st_mode) + " " +
          (entry.is_regular_file() ? folder_.Read(entry.path().filename().string()) : "");
    }
    return files;
  };
  const auto before = snapshot();
  HeldYearNotes held;
  held.Year = 2024;
  held.Texts[1] = "Dentist";
  // Each query runs with and without the held 2024, so the held notes must not be written to
  // Aq2024.dat either.
  for (const char* query : {"dentist", "cafe", "x", "nothing at all"}) {
    Find(query);
    Find(query, held);
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(NoteSearchTest, ACancelledSearchGivesNoResult) {
  int asked = 0;
  // The callback answers true the first time it is asked, and asked > 0 proves that the search
  // asked it at all.
  EXPECT_FALSE(finder_.Find("dentist", {}, [&] { return ++asked > 0; }).has_value());
  EXPECT_GT(asked, 0);
}

TEST(NotesFileName, OnlyTheNamesOfTheYearsOfTheCalendar) {
  const struct {
    const char* name;
    bool accepted;
    int year;
  } rows[] = {
      {"Aq1583.dat", true, 1583}, {"Aq9999.dat", true, 9999}, {"Aq2024.dat", true, 2024},
      {"Aq1582.dat", false, 0},   {"Aq0999.dat", false, 0},   {"Aq10000.dat", false, 0},
      {"aq2024.dat", false, 0},   {"Aq2024.DAT", false, 0},   {"Aq2024.dat~", false, 0},
      {"Aq+024.dat", false, 0},   {"Aq 2024.dat", false, 0},  {"Aq2024xdat", false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    int year = 0;
    EXPECT_EQ(IsNotesFileName(row.name, &year), row.accepted);
    EXPECT_EQ(year, row.year);
  }
}

TEST(FoldForSearch, FoldsCaseAndAccentsOfLettersOnly) {
  const struct {
    const char* name;
    std::string text, folded;
  } rows[] = {
      {"ASCII case", "Dentist AT 10:30!", "dentist at 10:30!"},
      {"Latin-1 letters", "\u00C0\u00E9\u00CE\u00F5\u00DC\u00FF\u00C7", "aeiouyc"},
      {"letters of Windows-1252 beyond Latin-1", "\u0160\u017D\u0178\u0152", "szyoe"},
      {"Latin Extended-A and Additional", "\u010C\u0151\u0141\u1EC7", "cole"},
      {"Greek case and tonos", "\u0386\u03B8\u03AE\u03BD\u03B1", "\u03B1\u03B8\u03B7\u03BD\u03B1"},
      {"Cyrillic case only, its own letters kept", "\u0419\u0401\u0439", "\u0439\u0451\u0439"},
      {"signs and marks that are no letters stay", "\u00B0\u00A7\u2022\u00D7",
       "\u00B0\u00A7\u2022\u00D7"},
      {"bytes that are not UTF-8 stay",
       "a\xE9\xFF"
       "B",
       "a\xE9\xFF"
       "b"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FoldForSearch(row.text), row.folded);
  }
}

TEST(OriginalSpan, ASpanOfTheFoldedTextLeadsBackToWholeCharacters) {
  // The bytes of text are a 0, ß 1–2, B 3, æ 4–5 and c 6. The folded positions are a 0, ss 1–2, b
  // 3, ae 4–5 and c 6.
  const std::string text = "a\u00DFB\u00E6c";  // a ß B æ c: folded "assbaec"
  ASSERT_EQ(FoldForSearch(text), "assbaec");
  const struct {
    const char* name;
    std::size_t start, length, originalStart, originalEnd;
  } rows[] = {
      {"an ASCII letter", 0, 1, 0, 1},
      {"both letters of a sharp s", 1, 2, 1, 3},
      {"the first s of a sharp s takes it whole", 1, 1, 1, 3},
      {"the second s of a sharp s takes it whole", 2, 1, 1, 3},
      {"from inside one folded letter into another", 2, 3, 1, 6},
      {"upper case folded to lower", 3, 1, 3, 4},
      {"the last letter", 6, 1, 6, 7},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(OriginalSpan(text, row.start, row.length),
              std::make_pair(row.originalStart, row.originalEnd));
  }
}

}  // namespace
