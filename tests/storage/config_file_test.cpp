/*
 * Tests how the configuration file is read into the engine's shared state and written back.
 * LoadConfigurationFrom sets ExeDir and fills Settings, FixedTexts, MoveableList and the holiday
 * flags in Selection.YearDays. ConfigurationLines turns a ConfigDraft into lines, ConfigValuesOf
 * reads lines back, and SaveConfiguration writes the file into ExeDir. A save refuses a file that
 * changed since ReadConfigurationFile saw it, leaves the old file whole when it fails, and writes
 * through a symbolic link. ResetEngine runs around every test so no test sees another's values.
 */
#include "config_file.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <gtest/gtest.h>

#include "engine.h"
#include "file_io.h"
#include "number_text.h"
#include "temp_folder.h"
#include "unprivileged_user.h"

namespace {

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngine(); }
  void TearDown() override { ResetEngine(); }

  // Loads a configuration file made of these lines, each ended by CR LF.
  void Load(const std::vector<std::string>& lines) {
    folder_.Write(ConfigFileName, JoinLinesCrLf(lines));
    LoadConfigurationFrom(folder_.Dir());
  }

  TempFolder folder_;
};

TEST_F(ConfigFile, NoFileKeepsTheDefaultsSilently) {
  // With no file present the load still sets ExeDir and the help file path, and every value stays
  // at its default.
  LoadConfigurationFrom(folder_.Dir());
  EXPECT_EQ(ExeDir, folder_.Dir());
  EXPECT_EQ(HelpFile, folder_.Dir() + "Almaquin.hlp");
  EXPECT_EQ(Settings.Latitude, 0);
  EXPECT_EQ(Settings.Longitude, 0);
  EXPECT_EQ(Settings.HoursToGmt, 0);
  EXPECT_EQ(Settings.DSTBegin.Ordinal, 0);
  EXPECT_EQ(Settings.TBarSnd, "");
  EXPECT_TRUE(MoveableList.empty());
  for (int k = 0; k < DaySlots; ++k) ASSERT_EQ(FixedTexts[k], "");
}

TEST_F(ConfigFile, PlaceAndZone) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    double latitude, longitude;
    int hoursToGmt;
  };
  // TZone is stored with its sign turned, so TZone=1 gives HoursToGmt -1. Latitude must lie in
  // -90..90, longitude in -180..180 and the zone in -12..12, ends included. A value outside, one
  // with a trailing blank, or one not a plain number (1,5, or 1.5 for the zone) leaves the
  // default.
  const Row rows[] = {
      {"taken", {"Latitude=41.9", "Longitude=12.5", "TZone=1"}, 41.9, 12.5, -1},
      {"out of range stays 0", {"Latitude=91", "Longitude=-180.5", "TZone=13"}, 0, 0, 0},
      {"bounds are taken", {"Latitude=-90", "Longitude=180.0", "TZone=-12"}, -90, 180, 12},
      {"zone 5", {"TZone=5"}, 0, 0, -5},
      {"names ignore letter case", {"latitude=10", "LONGITUDE=20", "tzone=2"}, 10, 20, -2},
      {"a blank before = is part of the name", {"Latitude =10", "TZone= 2"}, 0, 0, 0},
      {"first line wins", {"Latitude=10", "Latitude=20"}, 10, 0, 0},
      {"not a number keeps the default", {"Latitude=north", "Longitude=1,5", "TZone=1.5"}, 0, 0, 0},
      {"nothing is trimmed", {"Latitude=45.5 ", "TZone=3"}, 0, 0, -3},
      {"exponent", {"Latitude=1E-5"}, 0.00001, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts again from the defaults, since all rows share one fixture.
    ResetEngine();
    Load(row.lines);
    EXPECT_EQ(Settings.Latitude, row.latitude);
    EXPECT_EQ(Settings.Longitude, row.longitude);
    EXPECT_EQ(Settings.HoursToGmt, row.hoursToGmt);
  }
}

TEST_F(ConfigFile, DaylightSavingRules) {
  struct Row {
    const char* value;
    DstRule rule;
  };
  // Four digits: an ordinal digit, a weekday digit and a two-digit month, so 5103 gives {5, 1, 3}.
  // An ordinal of 6, a weekday of 0, month 13, a sign, a blank, a letter or a length other than
  // four all leave the empty rule.
  const Row rows[] = {
      {"5103", {5, 1, 3, 0, ""}},  {"5110", {5, 1, 10, 0, ""}}, {"1712", {1, 7, 12, 0, ""}},
      {"6103", {0, 0, 0, 0, ""}},  {"5x03", {0, 0, 0, 0, ""}},  {"1001", {0, 0, 0, 0, ""}},
      {"5113", {0, 0, 0, 0, ""}},  {"51 3", {0, 0, 0, 0, ""}},  {"510", {0, 0, 0, 0, ""}},
      {"51030", {0, 0, 0, 0, ""}}, {"", {0, 0, 0, 0, ""}},      {"51+3", {0, 0, 0, 0, ""}},
      {"+103", {0, 0, 0, 0, ""}},  // digits only, no sign
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    ResetEngine();
    Load({std::string("DSTBegin=") + row.value});
    EXPECT_EQ(Settings.DSTBegin, row.rule);
  }
}

TEST_F(ConfigFile, OnlyABeginRuleGivesNoDaylightSaving) {
  // Daylight saving needs both rules; with only DSTBegin, the date selected in 1999 gets DstActive
  // 0.
  Load({"DSTBegin=5103"});
  SelectDate(1, 7, 1999);
  EXPECT_EQ(Selection.DstActive, 0);
}

TEST_F(ConfigFile, SoundsAndEasterMasks) {
  Load({"TBarSnd=tbar.wav", "CalSnd=/home/me/sounds/cal.wav", "NotesSnd=", "ToDoSnd=a=b.wav",
        "EasterRec=4095", "EasterHol=5x"});
  EXPECT_EQ(Settings.TBarSnd, "tbar.wav");
  EXPECT_EQ(Settings.CalSnd, "/home/me/sounds/cal.wav");
  EXPECT_EQ(Settings.NotesSnd, "");
  EXPECT_EQ(Settings.ToDoSnd, "a=b.wav");  // a value may hold further "="
  EXPECT_EQ(Settings.EasterRec, 4095);
  // EasterHol=5x is not a whole number and stays 0.
  EXPECT_EQ(Settings.EasterHol, 0);
}

TEST_F(ConfigFile, FixedRecurrences) {
  // Fixed lines are a two-digit day, a two-digit month and a holiday digit, placed in a year that
  // includes 29 February. 01011 goes to slot 1 as a holiday; 25121 goes to
  // 31+29+31+30+31+30+31+31+30+31+30+25 = 360. Day 0 or 32, month 00 or 13, letters and lengths
  // other than five are dropped, and the text keeps its quotes.
  Load({"01011=\"New Year's Day\"", "25121=Christmas", "29020=Leap", "31021=Late", "00011=Zero",
        "32011=Big", "01001=NoMonth", "01131=BadMonth", "04071=A", "04070=B", "050a1=Letters",
        "0105=Short", "010510=Long"});
  EXPECT_EQ(FixedTexts[1], "\"New Year's Day\"");
  EXPECT_EQ(Selection.YearDays[1].FixedHoliday, 1);
  EXPECT_EQ(FixedTexts[360], "Christmas");
  EXPECT_EQ(FixedTexts[60], "Leap");
  EXPECT_EQ(Selection.YearDays[60].FixedHoliday, 0);
  EXPECT_EQ(FixedTexts[62], "Late");  // 31 February lands on 2 March
  EXPECT_EQ(Selection.YearDays[62].FixedHoliday, 1);
  // 04071 and 04070 are different names for the same date, so both are applied in file order; the
  // later one sets the text and clears the holiday.
  EXPECT_EQ(FixedTexts[DayIndexOf(4, 7)], "B");  // the later line of the date wins
  EXPECT_EQ(Selection.YearDays[DayIndexOf(4, 7)].FixedHoliday, 0);
  for (int k = 0; k < DaySlots; ++k) {
    if (k == 1 || k == 360 || k == 60 || k == 62 || k == DayIndexOf(4, 7)) continue;
    ASSERT_EQ(FixedTexts[k], "") << k;
    ASSERT_EQ(Selection.YearDays[k].FixedHoliday, 0) << k;
  }
}

TEST_F(ConfigFile, EmptyFixedLineClearsTheDay) {
  // An empty text with holiday digit 0 leaves slot 1 empty, as if the date had no line.
  Load({"01010="});
  EXPECT_EQ(FixedTexts[1], "");
  EXPECT_EQ(Selection.YearDays[1].FixedHoliday, 0);
}

TEST_F(ConfigFile, MoveableRecurrencesAreReadAndSorted) {
  Load({"75111=Thanksgiving", "82051=\"Memorial Day\"", "62011=\"Martin Luther King Jr Day\"",
        "42091=\"Labor Day\"", "52101=\"Columbus Day\"", "62021=\"Presidents' Day\"",
        "71050=Fourth", "40051=NoWeekday", "48051=Weekday8", "42001=NoMonth", "42131=BadMonth",
        "92051=Nine", "3x051=NotMoveable"});
  // Here a moveable line gives its first digit minus 3, its weekday digit and its two-digit month
  // as the first three fields: 62011 becomes {3, 2, 1, 1}. The list is sorted by month, May's {4,
  // 1, 5} before {5, 2, 5}. A weekday of 0 or 8, month 00 or 13, a first digit 9 or a letter drops
  // the line.
  const std::vector<MRec> expected = {
      {3, 2, 1, 1, "\"Martin Luther King Jr Day\""},
      {3, 2, 2, 1, "\"Presidents' Day\""},
      {4, 1, 5, 0, "Fourth"},
      {5, 2, 5, 1, "\"Memorial Day\""},
      {1, 2, 9, 1, "\"Labor Day\""},
      {2, 2, 10, 1, "\"Columbus Day\""},
      {4, 5, 11, 1, "Thanksgiving"},
  };
  EXPECT_EQ(MoveableList, expected);
}

TEST_F(ConfigFile, RepeatedNameTakesTheFirstLinesText) {
  // Each of the two lines named 82051 adds an entry, but both take the first line's text. The
  // repeated fixed name also keeps its first text, unlike two names for one date.
  Load({"82051=First", "82051=Second", "01011=One", "01011=Two"});
  ASSERT_EQ(MoveableList.size(), 2u);
  EXPECT_EQ(MoveableList[0].Name, "First");
  EXPECT_EQ(MoveableList[1].Name, "First");
  EXPECT_EQ(FixedTexts[1], "One");
}

TEST_F(ConfigFile, LineEndsAndNul) {
  using namespace std::string_literals;
  // CR, LF and CR LF each end a line. The NUL, kept by the s suffix, ends the contents, so 25121=B
  // is never read.
  folder_.Write(ConfigFileName, "TZone=2\rLatitude=5\nLongitude=6\r\n01011=A\0\r\n25121=B"s);
  LoadConfigurationFrom(folder_.Dir());
  EXPECT_EQ(Settings.HoursToGmt, -2);
  EXPECT_EQ(Settings.Latitude, 5);
  EXPECT_EQ(Settings.Longitude, 6);
  EXPECT_EQ(FixedTexts[1], "A");
  EXPECT_EQ(FixedTexts[360], "");  // after the NUL
}

TEST_F(ConfigFile, AnyContentLoadsWithoutHarm) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) % 256);
  const std::string contents[] = {"", "\r\n\r\n", "=", "=====", std::string(1 << 20, 'x'),
                                  "01011=" + std::string(1 << 20, 'y'), binary,
                                  std::string(5000, '\n'), "no line end at all"};
  // Each content is loaded and a date is then selected; neither step may throw.
  for (const std::string& content : contents) {
    ResetEngine();
    folder_.Write(ConfigFileName, content);
    LoadConfigurationFrom(folder_.Dir());
    SelectDate(1, 1, 2000);
  }
  // Many recurrence lines stay fast to read (the first value of each name is indexed).
  std::string many;
  // Appended piece by piece: GCC 12's optimiser warns falsely (-Wrestrict) about
  // "text" + std::string.
  for (int i = 0; i < 50000; ++i)
    many.append("4").append(std::to_string(1 + i % 7)).append("011=X").append(std::to_string(i)).append("\r\n");
  folder_.Write(ConfigFileName, many);
  ResetEngine();
  LoadConfigurationFrom(folder_.Dir());
  EXPECT_EQ(MoveableList.size(), 50000u);
}

TEST_F(ConfigFile, UnreadableFileLeavesTheDefaultsAndSaysWhy) {
  // A folder in the file's place exists but cannot be read, so the load throws with its path.
  // ExeDir still points at the folder and the other values keep their defaults.
  std::filesystem::create_directory(folder_.File(ConfigFileName));
  EXPECT_TRUE(FileExists(folder_.File(ConfigFileName)));  // a directory counts as existing
  try {
    LoadConfigurationFrom(folder_.Dir());
    FAIL() << "no error reported";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find(folder_.File(ConfigFileName)), std::string::npos);
  }
  EXPECT_EQ(ExeDir, folder_.Dir());
  EXPECT_EQ(Settings.Latitude, 0);
  EXPECT_TRUE(MoveableList.empty());
}

// A draft that touches every kind of value, with entries that write nothing next to ones that do.
ConfigDraft FullDraft() {
  ConfigDraft draft;
  draft.Latitude = 41.9;
  draft.Longitude = -0.00001;
  draft.TZoneText = "1";
  draft.DstEnabled = true;
  draft.DSTBegin = {5, 1, 3, 0, ""};
  draft.DSTEnd = {5, 1, 10, 0, ""};
  draft.TBarSnd = "tbar.wav";
  draft.NotesSnd = "/sounds/note.wav";
  draft.FixedDays[1] = {1, "\"New Year's Day\""};
  draft.FixedDays[60] = {0, "Leap"};
  draft.FixedDays[61] = {1, ""};
  draft.FixedDays[62] = {0, ""};  // nothing to write
  draft.FixedDays[360] = {1, "Christmas"};
  // A draft moveable {a, b, c, h} is written as digits a+4, b+1, two-digit c+1 and h: {4, 1, 4, 1}
  // becomes 82051 and {3, 4, 10, 0} becomes 75110.
  draft.Moveables = {{2, 1, 0, 1, "\"Martin Luther King Jr Day\""},
                     {4, 1, 4, 1, "\"Memorial Day\""},
                     {0, 0, 8, 0, ""},  // nothing to write
                     {3, 4, 10, 0, "Thanksgiving,Turkey"}};
  draft.EasterRec = 4095;
  draft.EasterHol = 16;
  return draft;
}

TEST_F(ConfigFile, WrittenLines) {
  // Lines keep a fixed order: place, zone, the two rules when enabled, non-empty sounds only,
  // fixed days by slot, moveables in draft order, then the Easter masks. -0.00001 is written as
  // -1E-5, and slot 61, a holiday with no name, as 01031=.
  const std::vector<std::string> expected = {
      "Latitude=41.9", "Longitude=-1E-5", "TZone=1", "DSTBegin=5103", "DSTEnd=5110",
      "TBarSnd=tbar.wav", "NotesSnd=/sounds/note.wav", "01011=\"New Year's Day\"", "29020=Leap",
      "01031=", "25121=Christmas", "62011=\"Martin Luther King Jr Day\"", "82051=\"Memorial Day\"",
      "75110=Thanksgiving,Turkey", "EasterRec=4095", "EasterHol=16"};
  EXPECT_EQ(ConfigurationLines(FullDraft()), expected);

  // A default draft writes no rule or sound lines, and a negative-zero latitude is written as 0.
  ConfigDraft off;
  off.Latitude = -0.0;  // a latitude of 0 turned south
  EXPECT_EQ(ConfigurationLines(off),
            (std::vector<std::string>{"Latitude=0", "Longitude=0", "TZone=0", "EasterRec=0",
                                      "EasterHol=0"}));
}

TEST_F(ConfigFile, SaveThenLoadGivesTheDraftBack) {
  // Loading first sets ExeDir, the folder the save writes into.
  LoadConfigurationFrom(folder_.Dir());
  SaveConfiguration(FullDraft());
  const std::string bytes = folder_.Read(ConfigFileName);
  // The file starts and ends with whole CR LF lines: 13 characters plus CR LF make 15, and 12 plus
  // CR LF make 14.
  EXPECT_EQ(bytes.substr(0, 15), "Latitude=41.9\r\n");
  EXPECT_EQ(bytes.substr(bytes.size() - 14), "EasterHol=16\r\n");

  ResetEngine();
  LoadConfigurationFrom(folder_.Dir());
  EXPECT_EQ(Settings.Latitude, 41.9);
  EXPECT_EQ(Settings.Longitude, -0.00001);
  EXPECT_EQ(Settings.HoursToGmt, -1);
  EXPECT_EQ(Settings.DSTBegin, (DstRule{5, 1, 3, 0, ""}));
  EXPECT_EQ(Settings.DSTEnd, (DstRule{5, 1, 10, 0, ""}));
  EXPECT_EQ(Settings.TBarSnd, "tbar.wav");
  EXPECT_EQ(Settings.NotesSnd, "/sounds/note.wav");
  EXPECT_EQ(Settings.EasterRec, 4095);
  EXPECT_EQ(Settings.EasterHol, 16);
  EXPECT_EQ(FixedTexts[1], "\"New Year's Day\"");
  EXPECT_EQ(FixedTexts[60], "Leap");
  EXPECT_EQ(Selection.YearDays[61].FixedHoliday, 1);
  EXPECT_EQ(FixedTexts[360], "Christmas");
  // Each of a loaded moveable's first three fields is one above the draft's, so {2, 1, 0} becomes
  // {3, 2, 1}, and the list is sorted by month. The entry that wrote nothing is gone.
  const std::vector<MRec> moveables = {{3, 2, 1, 1, "\"Martin Luther King Jr Day\""},
                                       {5, 2, 5, 1, "\"Memorial Day\""},
                                       {4, 5, 11, 0, "Thanksgiving,Turkey"}};
  EXPECT_EQ(MoveableList, moveables);
}

// What the Options dialog and the start-up read is what a save wrote: every value of a
// draft, at the ends of the ranges too, comes back from its lines.
TEST_F(ConfigFile, ReadingTheWrittenLinesGivesTheDraftBack) {
  ConfigDraft north = FullDraft();
  north.Latitude = MaxLatitude;
  north.Longitude = -MaxLongitude;
  north.TZoneText = "-12";
  north.DSTBegin = {0, 7, 12, 0, ""};
  north.DSTEnd = {1, 1, 1, 0, ""};
  north.CalSnd = "cal.wav";
  north.ToDoSnd = "remind.wav";
  ConfigDraft south;
  south.Latitude = -MaxLatitude;
  south.Longitude = MaxLongitude;
  south.TZoneText = "12";
  south.FixedDays[366] = {1, "Last"};
  south.Moveables = {{4, 6, 11, 0, "Last Saturday"}};
  south.EasterHol = -1;
  // Three drafts: the full one, and two set at opposite ends of the latitude, longitude and zone
  // ranges.
  const std::pair<const char*, ConfigDraft> rows[] = {
      {"full", FullDraft()}, {"north-west ends", north}, {"south-east ends", south}};
  for (const auto& [name, draft] : rows) {
    SCOPED_TRACE(name);
    const ConfigValues values = ConfigValuesOf(ConfigurationLines(draft));
    EXPECT_EQ(values.Latitude, draft.Latitude);
    EXPECT_EQ(values.Longitude, draft.Longitude);
    EXPECT_EQ(values.ZoneHours, WholeOfText(draft.TZoneText));
    ASSERT_EQ(values.DSTBegin.has_value(), draft.DstEnabled);
    ASSERT_EQ(values.DSTEnd.has_value(), draft.DstEnabled);
    // Only the first three fields of a read rule are compared; the draft's rules leave the rest
    // empty.
    for (const auto& [read, rule] :
         {std::pair{values.DSTBegin, draft.DSTBegin}, std::pair{values.DSTEnd, draft.DSTEnd}}) {
      if (!read) continue;
      EXPECT_TRUE(IsDstRule(*read));
      EXPECT_TRUE(FitsDstLists(*read));
      EXPECT_EQ((DstRule{read->Ordinal, read->Weekday, read->Month, 0, ""}), rule);
    }
    EXPECT_EQ(values.TBarSnd, draft.TBarSnd);
    EXPECT_EQ(values.CalSnd, draft.CalSnd);
    EXPECT_EQ(values.NotesSnd, draft.NotesSnd);
    EXPECT_EQ(values.ToDoSnd, draft.ToDoSnd);
    EXPECT_EQ(values.EasterRec, draft.EasterRec);
    EXPECT_EQ(values.EasterHol, draft.EasterHol);

    std::array<FRec, DaySlots> fixed;
    std::vector<MRec> moveables;
    for (const auto& [recurrence, text] : values.Recurrences) {
      if (recurrence.Fixed) {
        fixed[DayIndexOf(recurrence.Day, recurrence.Month)] = {recurrence.Holiday, text};
      } else {
        // Moveable fields read by ConfigValuesOf are one above the draft's, so 1 is taken off
        // each.
        moveables.push_back({recurrence.Ordinal - 1, recurrence.Weekday - 1,
                             recurrence.Month - 1, recurrence.Holiday, text});
      }
    }
    for (int k = 0; k < DaySlots; ++k) {
      ASSERT_EQ(fixed[k].Holiday, draft.FixedDays[k].Holiday) << k;
      ASSERT_EQ(fixed[k].Name, draft.FixedDays[k].Name) << k;
    }
    std::vector<MRec> written = draft.Moveables;
    // Entries with neither a name nor a holiday write no line, so they cannot come back.
    std::erase_if(written, [](const MRec& m) { return m.Name.empty() && m.Holiday == 0; });
    EXPECT_EQ(moveables, written);
  }
}

// Just beyond a range end, a value is not read: the reader keeps its own.
TEST_F(ConfigFile, ValuesBeyondTheRangesAreNotRead) {
  // Each row is just beyond a range end or cannot be parsed, so the optional values stay empty.
  const std::vector<std::string> lines[] = {
      {"Latitude=90.0001", "Longitude=-180.0001", "TZone=13"},
      {"Latitude=-90.0001", "Longitude=180.0001", "TZone=-13"},
      {"Latitude=x", "Longitude=", "TZone=1.5"},
  };
  for (const auto& row : lines) {
    SCOPED_TRACE(row[0]);
    const ConfigValues values = ConfigValuesOf(row);
    EXPECT_FALSE(values.Latitude);
    EXPECT_FALSE(values.Longitude);
    EXPECT_FALSE(values.ZoneHours);
  }
}

TEST_F(ConfigFile, FailedSaveLeavesTheOldFileWhole) {
  folder_.Write(ConfigFileName, "Latitude=10\r\n");
  LoadConfigurationFrom(folder_.Dir());
  // With ExeDir pointing at a missing folder, the first save fails.
  ExeDir = folder_.Dir() + "missing/";
  EXPECT_THROW(SaveConfiguration(FullDraft()), FileError);
  ExeDir = folder_.Dir();
  // The file was made read-only: it is not replaced although the folder allows it.
  std::filesystem::permissions(folder_.File(ConfigFileName), std::filesystem::perms(0444));
  {
    // Acting as an unprivileged user, the save must not replace the read-only file, even though
    // the folder's permissions would allow it.
    UnprivilegedUser user;
    if (!user.Active()) GTEST_SKIP() << "cannot act as an unprivileged user here";
    EXPECT_THROW(SaveConfiguration(FullDraft()), FileError);
  }
  // Neither failed save changed the file.
  EXPECT_EQ(folder_.Read(ConfigFileName), "Latitude=10\r\n");
}

TEST_F(ConfigFile, ALinkedFileIsReplacedWhereItLives) {
  TempFolder synced;
  synced.Write(ConfigFileName, "Latitude=10\r\n");
  // The configuration in the folder is a symbolic link to a file in another folder.
  std::filesystem::create_symlink(synced.File(ConfigFileName), folder_.File(ConfigFileName));
  LoadConfigurationFrom(folder_.Dir());
  EXPECT_EQ(Settings.Latitude, 10);
  SaveConfiguration(FullDraft());
  // The link stays, and the file it points at receives the new contents.
  EXPECT_TRUE(std::filesystem::is_symlink(folder_.File(ConfigFileName)));
  EXPECT_EQ(synced.Read(ConfigFileName), JoinLinesCrLf(ConfigurationLines(FullDraft())));
}

// The Options dialog reads the file when it opens and saves when Ok is pressed; in
// between another program (a sync tool, a second copy's dialog) may change it.
TEST_F(ConfigFile, AFileChangedSinceItWasReadIsNotOverwritten) {
  folder_.Write(ConfigFileName, "Latitude=10\r\n");
  ExeDir = folder_.Dir();
  // Returns true when a file was found and records what was read, so a later save can tell whether
  // the file changed.
  ASSERT_TRUE(ReadConfigurationFile(ExeDir));
  folder_.Write(ConfigFileName, "Latitude=12\r\n");
  try {
    SaveConfiguration(FullDraft());
    ADD_FAILURE() << "saved over the other program's change";
  } catch (const FileError& e) {
    // The error names the file and says another program changed it; the other program's content
    // stays.
    EXPECT_TRUE(std::string(e.what()).find(folder_.File(ConfigFileName)) != std::string::npos);
    EXPECT_TRUE(std::string(e.what()).find("Another program changed it") != std::string::npos)
        << e.what();
  }
  EXPECT_EQ(folder_.Read(ConfigFileName), "Latitude=12\r\n");

  // Read again, it saves, and saves again over its own file.
  ASSERT_TRUE(ReadConfigurationFile(ExeDir));
  SaveConfiguration(FullDraft());
  // A second save over the file this process has just written succeeds, so each save updates what
  // is recorded.
  SaveConfiguration(FullDraft());
  EXPECT_EQ(folder_.Read(ConfigFileName), JoinLinesCrLf(ConfigurationLines(FullDraft())));

  // A file that appeared after the dialog found none is someone else's too.
  std::filesystem::remove(folder_.File(ConfigFileName));
  // Returns false when no file exists; a file that appears afterwards is refused just like a
  // changed one.
  ASSERT_FALSE(ReadConfigurationFile(ExeDir));
  folder_.Write(ConfigFileName, "Latitude=14\r\n");
  EXPECT_THROW(SaveConfiguration(FullDraft()), FileError);
  EXPECT_EQ(folder_.Read(ConfigFileName), "Latitude=14\r\n");
}

}  // namespace
