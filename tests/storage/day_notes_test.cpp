/*
 * Tests the per-year day notes: how a year's notes are written to and read from its file in the
 * program folder, how selecting dates and ending the program save, load or delete that file, and
 * how the seven-day reminder list is filled. The fixture resets the engine and points ExeDir at a
 * temporary folder, so every file a test touches lands there. The global DayNotes array is checked
 * in slots 1..366 for the year itself and 367..373 for the next year's first week of January.
 * UpcomingNotes is checked in slots 1..7 for the days after today.
 */
#include "day_notes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine.h"
#include "file_io.h"
#include "temp_folder.h"

using namespace std::string_literals;

namespace {

class DayNotesTest : public ::testing::Test {
 protected:
  // Resets before ExeDir is set, so the engine starts clean and then uses the temporary folder;
  // TearDown resets again so global state does not leak into the next test.
  void SetUp() override {
    ResetEngine();
    ExeDir = folder_.Dir();
  }
  void TearDown() override { ResetEngine(); }

  // For example FileOf(1999) gives "Aq1999.dat", the bare name that NotesFileName joins to the
  // folder.
  static std::string FileOf(int year) { return "Aq" + std::to_string(year) + ".dat"; }

  // Slots 1..366 hold exactly the expected notes, every other slot none.
  static void ExpectYearNotes(const std::map<int, std::string>& expected) {
    // Slots follow a leap-year calendar even in common years: 29 February is always slot 60 and 1
    // March slot 61.
    for (int k = 1; k <= 366; ++k) {
      SCOPED_TRACE("slot " + std::to_string(k));
      const auto found = expected.find(k);
      const std::string text = found == expected.end() ? "" : found->second;
      EXPECT_EQ(DayNotes[k].Text, text);
      // HasNote is expected to be 1 exactly when the text is non-empty.
      EXPECT_EQ(DayNotes[k].HasNote, text.empty() ? 0 : 1);
    }
  }

  TempFolder folder_;
};

TEST_F(DayNotesTest, FileNameIsTheYearInTheProgramFolder) {
  EXPECT_EQ(NotesFileName(1999), folder_.Dir() + "Aq1999.dat");
}

// Only bytes with codes 0..32 are stripped from the end; DEL (127) and bytes from 128 up are kept,
// so UTF-8 and code-page text survive.
TEST(TrimTrailingBlanks, RemovesEveryTrailingCodeUpTo32Only) {
  const struct {
    const char* name;
    std::string text, trimmed;
  } rows[] = {
      {"empty", "", ""},
      {"only blanks", " \t\r\n", ""},
      {"line breaks and blanks at the end", "note\r\n\r\n \t", "note"},
      {"control characters and NUL at the end", "note\x01\x1f\0"s, "note"},
      {"leading and inner blanks stay", "  a \r\n b", "  a \r\n b"},
      {"a UTF-8 letter at the end stays", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"code page bytes 128 and above stay", "x\xA0\xFF", "x\xA0\xFF"},
      {"DEL stays", "x\x7F", "x\x7F"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TrimTrailingBlanks(row.text), row.trimmed);
  }
}

// Blocks are written in slot order as "[DDMM]" headers, and each text line is written with a
// leading TAB and ends in CRLF. Slot 61 becomes [0103], and an empty middle line becomes a lone
// TAB.
TEST_F(DayNotesTest, WritesTheFileFormatExactlyAndReadsItBackByteForByte) {
  const std::map<int, std::string> notes = {
      {1, "New Year"},
      {60, "Leap day"},
      {61, "[0101] is text here\r\n\tbegins with a TAB"},
      {DayIndexOf(25, 12), TrimTrailingBlanks("First line\r\n\r\nLast line   ")},
      {366, "Caf\xC3\xA9, caf\xE9, NUL\0inside"s},
  };
  // Each initializer is {HasNote, Text}.
  for (const auto& [k, text] : notes) DayNotes[k] = {1, text};
  SaveYearNotes(2024);
  EXPECT_EQ(folder_.Read(FileOf(2024)),
            "[0101]\r\n\tNew Year\r\n"
            "[2902]\r\n\tLeap day\r\n"
            "[0103]\r\n\t[0101] is text here\r\n\t\tbegins with a TAB\r\n"
            "[2512]\r\n\tFirst line\r\n\t\r\n\tLast line\r\n"
            "[3112]\r\n\tCaf\xC3\xA9, caf\xE9, NUL\0inside\r\n"s);

  // Clears every slot so the comparison proves the notes came from the file and not from memory.
  for (auto& note : DayNotes) note = {};
  LoadYearNotes(2024);
  ExpectYearNotes(notes);
}

struct ReadCase {
  const char* name;
  std::string content;
  std::map<int, std::string> notes;  // slot -> text
};

// Makes gtest print only the case name, not the raw bytes of the content.
void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.name; }

class ReadingRules : public DayNotesTest, public ::testing::WithParamInterface<ReadCase> {};

// For every accepted content, UnreadableNotesYear must stay 0; rejected parts are skipped
// silently.
TEST_P(ReadingRules, LoadsWhatTheRulesAccept) {
  folder_.Write(FileOf(1999), GetParam().content);
  LoadYearNotes(1999);
  ExpectYearNotes(GetParam().notes);
  EXPECT_EQ(UnreadableNotesYear, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(NotesFile, ReadingRules, ::testing::Values(
    ReadCase{"CrLfLfAndCrEndLines",
             "[0101]\r\n\ta\r\n[0201]\n\tb\n\tc\n[0301]\r\td\r\te", {{1, "a"}, {2, "b\r\nc"}, {3, "d\r\ne"}}},
    ReadCase{"ThreeLinesWithAnEmptyMiddleLineAndTrailingBlanks",
             "[2512]\r\n\tFirst\r\n\t\r\n\tLast   \r\n", {{360, "First\r\n\r\nLast"}}},
    ReadCase{"OnlyTheFirstTabIsRemoved",
             "[0101]\r\n\t\tindented\r\n\t[0201] in the text\r\n", {{1, "\tindented\r\n[0201] in the text"}}},
    ReadCase{"ThirtyFirstAprilLandsOnFirstMay", "[3104]\r\n\tx\r\n[3002]\r\n\ty\r\n", {{122, "x"}, {61, "y"}}},
    ReadCase{"LaterNonEmptyBlockWins", "[3104]\r\n\tfirst\r\n[0105]\r\n\tsecond\r\n", {{122, "second"}}},
    ReadCase{"LaterEmptyBlockKeepsTheEarlierNote", "[0105]\r\n\tkept\r\n[3104]\r\n\t \t\r\n", {{122, "kept"}}},
    ReadCase{"TwentyNinthFebruaryInACommonYear", "[2902]\r\n\tleap\r\n", {{60, "leap"}}},
    ReadCase{"HeaderWithTrailingBlanks", "[0101] \t \x01\r\n\tx\r\n", {{1, "x"}}},
    ReadCase{"SixthCharacterNotExamined", "[0101x\r\n\tx\r\n", {{1, "x"}}},
    ReadCase{"ShortAndLongHeadersSkippedWithTheirLines",
             "[251]\r\n\tlost\r\n[25123]\r\n\tlost too\r\n[0102]\r\n\tkept\r\n", {{32, "kept"}}},
    ReadCase{"OutOfRangeAndNonNumericHeadersSkipped",
             "[0001]\r\n\ta\r\n[3201]\r\n\tb\r\n[0100]\r\n\tc\r\n[0113]\r\n\td\r\n"
             "[ab01]\r\n\te\r\n[ 101]\r\n\tf\r\n[-101]\r\n\tg\r\n[01+1]\r\n\th\r\n", {}},
    ReadCase{"HeaderWithoutLinesOrWithBlankLinesOnly", "[0101]\r\n[0201]\r\n\t\r\n\t  \t\r\n", {}},
    ReadCase{"EmptyAndStrayLinesInsideABlockSkipped",
             "[0101]\r\n\ta\r\n\r\nstray\r\n \tnot a note line\r\n\tb\r\n", {{1, "a\r\nb"}}},
    ReadCase{"StrayAndTabLinesOutsideBlocksSkipped", "stray\r\n\torphan\r\n\r\n[0101]\r\n\ta\r\n", {{1, "a"}}},
    ReadCase{"BracketLineEndsTheBlock", "[0101]\r\n\ta\r\n[not a header\r\n\tb\r\n", {{1, "a"}}},
    ReadCase{"LastLineWithoutLineEnd", "[0101]\r\n\ta", {{1, "a"}}},
    ReadCase{"BytesKeptAsStored", "[0101]\r\n\tCaf\xE9 \xC3\xA9\0x\xA0\r\n\ty\0\r\n"s, {{1, "Caf\xE9 \xC3\xA9\0x\xA0\r\ny"s}}},
    ReadCase{"EmptyFile", "", {}},
    ReadCase{"HeadersOnly", "[0101][0201]\r\n[0301]\r\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(DayNotesTest, LeavingAYearRewritesItsFileInNormalForm) {
  // The messy file mixes LF, CR and CRLF line ends and includes a stray line and a short header.
  // It has two blocks for 1 May: [0105] and the invalid date [3104], which also maps to slot 122.
  // [3104] comes later and is non-empty, so it replaces [0105].
  folder_.Write(FileOf(1999),
                "stray line\n"
                "[0105]\n\tfirst of May, replaced\n"
                "[3104]   \n\tfirst of May\n\r\n\tsecond line  \n"
                "[251]\n\tdropped\n"
                "[2902]\r\tin a common year\r"
                "[0101]\r\n\tNew Year \t\r\n");
  // Selecting 1999 loads the file; moving to 2000 saves 1999 again, now in normal form and slot
  // order (1, 60, 122).
  SelectDate(1, 1, 1999);
  SelectDate(1, 1, 2000);
  EXPECT_EQ(folder_.Read(FileOf(1999)),
            "[0101]\r\n\tNew Year\r\n"
            "[2902]\r\n\tin a common year\r\n"
            "[0105]\r\n\tfirst of May\r\n\tsecond line\r\n");
  // 2000 was selected but holds no notes, so no file may appear for it.
  EXPECT_FALSE(FileExists(folder_.File(FileOf(2000)))) << "a year without notes has no file";
}

// A new date in the same year neither reloads nor saves, so an outside change to the file survives
// and memory keeps the loaded note.
TEST_F(DayNotesTest, OnlyAChangeOfYearTouchesTheFile) {
  folder_.Write(FileOf(1999), "[0101]\r\n\tNew Year\r\n");
  SelectDate(1, 1, 1999);
  folder_.Write(FileOf(1999), "changed by another program");
  SelectDate(2, 1, 1999);
  SelectDate(15, 6, 1999);
  EXPECT_EQ(folder_.Read(FileOf(1999)), "changed by another program");
  EXPECT_EQ(DayNotes[1].Text, "New Year");
}

TEST_F(DayNotesTest, AYearWhoseNotesWereAllRemovedLosesItsFile) {
  const struct {
    const char* name;
    void (*leave)();
  } ways[] = {
      {"selecting another year", [] { SelectDate(1, 1, 2000); }},
      {"program end", [] { ShutdownEngine(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    // Each way starts from a fresh engine, and ExeDir is set again as in SetUp.
    ResetEngine();
    ExeDir = folder_.Dir();
    folder_.Write(FileOf(1999), "[0101]\r\n\tNew Year\r\n");
    SelectDate(1, 1, 1999);
    // Clearing slot 1 leaves 1999 with no notes, so leaving the year must delete its file.
    DayNotes[1] = {};
    way.leave();
    EXPECT_FALSE(FileExists(folder_.File(FileOf(1999))));
  }
}

// Years 0 and -1 count as no year; ShutdownEngine with no selected year writes nothing either.
TEST_F(DayNotesTest, NoYearSelectedWritesNothing) {
  DayNotes[1] = {1, "note"};
  SaveYearNotes(0);
  SaveYearNotes(-1);
  ShutdownEngine();  // SelYear is 0
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Dir()));
}

TEST_F(DayNotesTest, ProgramEndSavesTheSelectedYearAndReleasesTheMoveables) {
  MoveableList.push_back({1, 2, 3, 0, "Name"});
  SelectDate(1, 1, 2001);
  DayNotes[2] = {1, "note"};
  ShutdownEngine();
  EXPECT_EQ(folder_.Read(FileOf(2001)), "[0201]\r\n\tnote\r\n");
  EXPECT_TRUE(MoveableList.empty());
  // A capacity of 0 shows the storage was released, not just emptied.
  EXPECT_EQ(MoveableList.capacity(), 0u);
}

// Loading for 2023 reads Aq2024.dat and maps day d of January to slot 366 + d. Only [0101] to
// [0701] are taken, while [0801], [0001], [0102] and [3112] are ignored.
TEST_F(DayNotesTest, NextYearsFirstWeekTakesOnlyFirstToSeventhJanuary) {
  folder_.Write(FileOf(2024),
                "[0101]\r\n\tfirst\r\n[0701]\r\n\tseventh\r\n[0801]\r\n\teighth\r\n"
                "[0001]\r\n\tzero\r\n[0102]\r\n\tFebruary\r\n[3112]\r\n\tDecember\r\n");
  DayNotes[368] = {1, "kept"};
  LoadNextYearFirstWeek(2023);
  EXPECT_EQ(DayNotes[367].Text, "first");
  // The file has no 2 January block ([0102] is 1 February), so slot 368 keeps its earlier note.
  EXPECT_EQ(DayNotes[368].Text, "kept");
  EXPECT_EQ(DayNotes[373].Text, "seventh");
  EXPECT_EQ(DayNotes[373].HasNote, 1);
  for (int k : {369, 370, 371, 372}) EXPECT_EQ(DayNotes[k].HasNote, 0) << k;
  // The year slots 1..366 must stay empty.
  ExpectYearNotes({});
}

// Start-up with every day of 2023 and 2024 holding the note "day.month.year" (29
// February too, in the common year's file).
struct StartUpCase {
  const char* name;
  int day, month, year;
  std::vector<std::string> upcoming;  // UpcomingNotes 1..7
};

void PrintTo(const StartUpCase& row, std::ostream* out) { *out << row.name; }

class StartUpReminders : public DayNotesTest, public ::testing::WithParamInterface<StartUpCase> {
 protected:
  // Writes a block for every one of the 366 slots, so 29 February appears even in the common
  // year's file.
  void WriteFullYear(int year) {
    std::string content;
    for (int k = 1; k <= 366; ++k) {
      int d = 0, m = 0;
      // DateOfDayIndex is used as the inverse of DayIndexOf, turning a slot back into day and
      // month.
      DateOfDayIndex(k, d, m);
      char header[32];
      std::snprintf(header, sizeof header, "[%02d%02d]", d, m);
      content += header + "\r\n\t"s + std::to_string(d) + "." + std::to_string(m) + "." +
                 std::to_string(year) + "\r\n";
    }
    folder_.Write(FileOf(year), content);
  }
};

TEST_P(StartUpReminders, ListTheSevenDaysAfterToday) {
  WriteFullYear(2023);
  WriteFullYear(2024);
  const StartUpCase& today = GetParam();
  Selection.TodayDay = today.day;
  Selection.TodayMonth = today.month;
  Selection.TodayYear = today.year;
  Selection.TodayIndex = DayIndexOf(today.day, today.month);
  // In December the next year's first week must be loaded before selecting, as the reminders reach
  // into January.
  if (Selection.TodayMonth == 12) LoadNextYearFirstWeek(Selection.TodayYear);
  SelectDate(Selection.TodayDay, Selection.TodayMonth, Selection.TodayYear);
  FillUpcomingNotes();
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(UpcomingNotes[i].Text, today.upcoming[i - 1]) << "slot " << i;
    EXPECT_EQ(UpcomingNotes[i].HasNote, 1) << "slot " << i;
  }
  // Outside December the slots 367..373 must stay empty.
  if (Selection.TodayMonth != 12) {
    for (int k = 367; k <= 373; ++k) EXPECT_EQ(DayNotes[k].HasNote, 0) << k;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(NotesFile, StartUpReminders, ::testing::Values(
    StartUpCase{"ThirtyFirstDecember", 31, 12, 2023,
                {"1.1.2024", "2.1.2024", "3.1.2024", "4.1.2024", "5.1.2024", "6.1.2024", "7.1.2024"}},
    StartUpCase{"TwentyFifthDecember", 25, 12, 2023,
                {"26.12.2023", "27.12.2023", "28.12.2023", "29.12.2023", "30.12.2023", "31.12.2023", "1.1.2024"}},
    StartUpCase{"TwentyNinthDecember", 29, 12, 2023,
                {"30.12.2023", "31.12.2023", "1.1.2024", "2.1.2024", "3.1.2024", "4.1.2024", "5.1.2024"}},
    StartUpCase{"November", 28, 11, 2023,
                {"29.11.2023", "30.11.2023", "1.12.2023", "2.12.2023", "3.12.2023", "4.12.2023", "5.12.2023"}},
    StartUpCase{"TwentyEighthFebruaryLeapYear", 28, 2, 2024,
                {"29.2.2024", "1.3.2024", "2.3.2024", "3.3.2024", "4.3.2024", "5.3.2024", "6.3.2024"}},
    StartUpCase{"TwentyEighthFebruaryCommonYear", 28, 2, 2023,
                {"1.3.2023", "2.3.2023", "3.3.2023", "4.3.2023", "5.3.2023", "6.3.2023", "7.3.2023"}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(DayNotesTest, ReminderOfTheSecondOfJanuaryFromTheTwentyNinthOfDecember) {
  folder_.Write(FileOf(2024), "[0201]\r\n\tDentist\r\n");
  Selection.TodayDay = 29;
  Selection.TodayMonth = 12;
  Selection.TodayYear = 2023;
  Selection.TodayIndex = DayIndexOf(29, 12);
  // From 29 December, 2 January is four days ahead (30, 31, 1, 2), so "Dentist" is expected in
  // reminder slot 4.
  LoadNextYearFirstWeek(2023);
  SelectDate(29, 12, 2023);
  FillUpcomingNotes();
  for (int i = 1; i <= 7; ++i)
    EXPECT_EQ(UpcomingNotes[i].Text, i == 4 ? "Dentist" : "") << "slot " << i;
}

// The expected slot is the number of days from today to the note's date, and only 1..7 updates a
// reminder. For example, 30 December 2023 to 2 January 2024 is 3 days, slot 3. From 27 February, 1
// March is slot 3 in 2024 but slot 2 in 2023.
TEST_F(DayNotesTest, StoringANoteUpdatesTheReminderOnlyOneToSevenDaysAhead) {
  const struct {
    const char* name;
    int todayDay, todayMonth, todayYear;
    int day, month, year;
    int slot;  // 0: no reminder changes
  } rows[] = {
      {"today", 10, 3, 2023, 10, 3, 2023, 0},
      {"yesterday", 10, 3, 2023, 9, 3, 2023, 0},
      {"tomorrow", 10, 3, 2023, 11, 3, 2023, 1},
      {"a week ahead", 10, 3, 2023, 17, 3, 2023, 7},
      {"eight days ahead", 10, 3, 2023, 18, 3, 2023, 0},
      {"the same day a year later", 10, 3, 2023, 11, 3, 2024, 0},
      {"a year earlier", 10, 3, 2023, 11, 3, 2022, 0},
      {"across the year end", 30, 12, 2023, 2, 1, 2024, 3},
      {"across 29 February", 27, 2, 2024, 1, 3, 2024, 3},
      {"across the end of a common February", 27, 2, 2023, 1, 3, 2023, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears the notes before each row so one row's note cannot reach the next.
    ResetDayNotes();
    Selection.TodayDay = row.todayDay;
    Selection.TodayMonth = row.todayMonth;
    Selection.TodayYear = row.todayYear;
    Selection.TodayIndex = DayIndexOf(Selection.TodayDay, Selection.TodayMonth);
    // Every reminder is preset to "before" so a slot that changes by mistake is noticed.
    for (int i = 1; i <= 7; ++i) UpcomingNotes[i] = {1, "before"};
    DayNotes[DayIndexOf(row.day, row.month)] = {1, "stored"};
    UpdateUpcomingNote(row.day, row.month, row.year);
    for (int i = 1; i <= 7; ++i)
      EXPECT_EQ(UpcomingNotes[i].Text, i == row.slot ? "stored" : "before") << "slot " << i;
    // Rows with no reminder change have nothing to remove.
    if (row.slot == 0) continue;
    DayNotes[DayIndexOf(row.day, row.month)] = {};
    UpdateUpcomingNote(row.day, row.month, row.year);
    EXPECT_EQ(UpcomingNotes[row.slot].HasNote, 0) << "a removed note leaves the reminders";
  }
}

}  // namespace
