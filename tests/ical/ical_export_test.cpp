// The iCalendar export: what it collects against what the window reads from the engine,
// the file read back by libical and by a second, independent parser, stable UIDs, the
// byte encodings, the engine left as it was, and bad input, also from the command line.
#include "ical_export.h"

#include <gtest/gtest.h>
#include <libical/ical.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "byte_text.h"
#include "delta_t.h"
#include "engine.h"
#include "file_io.h"
#include "temp_folder.h"
#include "unprivileged_user.h"
#include "usa_configuration.h"

namespace fs = std::filesystem;

namespace {

// Setup's first configuration with the holidays of the United States, and one fixed day
// whose name was written on Windows (Windows-1252 bytes).
const std::string UsaBaseWithCafe = UsaBaseFile + "14020=\"Caf\xE9 Day\"\r\n";

// A note long enough to be folded, in UTF-8 with characters of two and three bytes.
const std::string LongNote =
    "R\xC3\xA9union \xE2\x80\x94 caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
    "e, "
    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
    "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
    "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC and the rest of a long line\r\n\r\nthird; line, "
    "with \\ and \"quotes\"";

// A notes file block: the header and every line of the note after a TAB.
std::string NoteBlock(const std::string& header, const std::string& note) {
  std::string block = header + "\r\n";
  for (const std::string& line : SplitLines(note)) block += "\t" + line + "\r\n";
  return block;
}

struct ParsedEvent {
  std::string Uid, Summary, Description;
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;
  bool IsDate = false, Utc = false, Holiday = false, Transparent = false, Stamped = false;
  bool EndsNextDay = false;
  bool HasEnd = false;  // a DTEND or a DURATION
  icaltimetype Start{}, End{};
};

// The Julian Date of a date and time that libical read (a floating time taken as UT).
double JdOf(const icaltimetype& t) {
  return CivilToJdn(t.year, t.month, t.day) - 0.5 +
         (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
}

// The "YYYYMMDD" that starts a UID: the day the grid shows the event on.
std::string UidDay(const ParsedEvent& e) {
  return e.Uid.substr(0, 8);
}

std::string DayText(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  return text;
}

// The events of a file as libical reads them; fails the test on a parse error.
std::vector<ParsedEvent> ParseWithLibical(const std::string& text) {
  std::vector<ParsedEvent> events;
  icalcomponent* calendar = icalparser_parse_string(text.c_str());
  EXPECT_NE(calendar, nullptr);
  if (calendar == nullptr) return events;
  EXPECT_EQ(icalcomponent_count_errors(calendar), 0);
  EXPECT_EQ(icalcomponent_isa(calendar), ICAL_VCALENDAR_COMPONENT);
  for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
       e != nullptr; e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    ParsedEvent event;
    event.Uid = icalcomponent_get_uid(e) ? icalcomponent_get_uid(e) : "";
    event.Summary = icalcomponent_get_summary(e) ? icalcomponent_get_summary(e) : "";
    event.Description = icalcomponent_get_description(e) ? icalcomponent_get_description(e) : "";
    const icaltimetype start = icalcomponent_get_dtstart(e);
    event.Year = start.year, event.Month = start.month, event.Day = start.day;
    event.Hour = start.hour, event.Minute = start.minute;
    event.IsDate = start.is_date != 0;
    event.Utc = icaltime_is_utc(start) != 0;
    event.Start = start;
    event.HasEnd = icalcomponent_get_first_property(e, ICAL_DTEND_PROPERTY) != nullptr ||
                   icalcomponent_get_first_property(e, ICAL_DURATION_PROPERTY) != nullptr;
    if (event.HasEnd) event.End = icalcomponent_get_dtend(e);
    if (icalproperty* end = icalcomponent_get_first_property(e, ICAL_DTEND_PROPERTY)) {
      icaltimetype next = start;
      icaltime_adjust(&next, 1, 0, 0, 0);
      event.EndsNextDay = icaltime_compare(icalproperty_get_dtend(end), next) == 0;
    }
    for (icalproperty* c = icalcomponent_get_first_property(e, ICAL_CATEGORIES_PROPERTY);
         c != nullptr; c = icalcomponent_get_next_property(e, ICAL_CATEGORIES_PROPERTY))
      event.Holiday = event.Holiday || std::string(icalproperty_get_categories(c)) == "Holiday";
    if (icalproperty* t = icalcomponent_get_first_property(e, ICAL_TRANSP_PROPERTY))
      event.Transparent = icalproperty_get_transp(t) == ICAL_TRANSP_TRANSPARENT;
    event.Stamped = icalcomponent_get_first_property(e, ICAL_DTSTAMP_PROPERTY) != nullptr;
    events.push_back(event);
  }
  icalcomponent_free(calendar);
  return events;
}

std::vector<ParsedEvent> OfDay(const std::vector<ParsedEvent>& events, int year, int month,
                               int day) {
  std::vector<ParsedEvent> found;
  for (const ParsedEvent& e : events)
    if (e.Year == year && e.Month == month && e.Day == day) found.push_back(e);
  return found;
}

bool HasUidKind(const ParsedEvent& e, const std::string& kind) {
  return e.Uid.find("-" + kind + "-") != std::string::npos;
}

// The events the window shows on a day: a phase by its instant brought back from UT to
// the series' dynamical time by Delta T, which is what the grid marks; others by DTSTART.
std::vector<ParsedEvent> PhasesAndDaysOf(const std::vector<ParsedEvent>& events, int year,
                                         int month, int day) {
  std::vector<ParsedEvent> found;
  for (const ParsedEvent& e : events) {
    CivilDate date{e.Year, e.Month, e.Day};
    if (HasUidKind(e, "moon"))
      date = JdToCivil(JdOf(e.Start) + DeltaTSeconds(DecimalYearOfJd(JdOf(e.Start))) / 86400);
    if (date == CivilDate{year, month, day}) found.push_back(e);
  }
  return found;
}

class IcalExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    folder.Write("Almaquin.ini", UsaBaseWithCafe);
    LoadConfigurationFrom(folder.Dir());
  }
  void TearDown() override { ResetEngine(); }

  // The base configuration with more lines.
  void ConfigureWith(const std::string& lines) {
    ResetEngine();
    folder.Write("Almaquin.ini", UsaBaseWithCafe + lines);
    LoadConfigurationFrom(folder.Dir());
  }

  std::string Export(int from, int to, ExportContent content = {}) {
    const std::string path = folder.File("out.ics");
    ExportICalendar(from, to, content, path);
    return folder.Read("out.ics");
  }

  TempFolder folder;
};

TEST_F(IcalExport, FixtureYearIsWellFormedForLibical) {
  folder.Write("Aq1999.dat", NoteBlock("[1008]", LongNote) + "[2512]\r\n\tCaf\xE9 au lait\r\n");
  const std::string text = Export(1999, 1999);

  // Lines end with CR LF, hold at most 75 octets, and folding never cuts a character.
  std::size_t start = 0;
  int lines = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "the last line has no CR LF";
    const std::string line = text.substr(start, end - start);
    ASSERT_EQ(line.find('\n'), std::string::npos) << line;
    ASSERT_EQ(line.find('\r'), std::string::npos) << line;
    ASSERT_LE(line.size(), 75u) << line;
    ASSERT_TRUE(IsValidUtf8(line)) << "line " << lines << ": " << line;
    start = end + 2;
    ++lines;
  }
  EXPECT_EQ(text.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
  EXPECT_NE(text.find("VERSION:2.0\r\n"), std::string::npos);
  EXPECT_NE(text.find("PRODID:"), std::string::npos);

  const std::vector<ParsedEvent> events = ParseWithLibical(text);
  ASSERT_GT(events.size(), 60u);
  std::set<std::string> uids;
  for (const ParsedEvent& e : events) {
    SCOPED_TRACE(e.Uid + " " + e.Summary);
    EXPECT_TRUE(uids.insert(e.Uid).second) << "duplicate UID";
    EXPECT_TRUE(e.Stamped);
    EXPECT_TRUE(e.Transparent);
    EXPECT_FALSE(e.Summary.empty());
    if (HasUidKind(e, "moon")) {
      EXPECT_FALSE(e.IsDate);
      EXPECT_TRUE(e.Utc);
      ASSERT_TRUE(e.HasEnd);
      EXPECT_TRUE(icaltime_is_utc(e.End));
      EXPECT_NEAR((JdOf(e.End) - JdOf(e.Start)) * 86400, 60, 1e-3) << "the minute of the phase";
    } else {
      EXPECT_TRUE(e.IsDate);
      EXPECT_TRUE(e.EndsNextDay);
    }
  }

  // The notes come back as they were typed, in UTF-8, whatever bytes held them.
  const std::vector<ParsedEvent> reunion = OfDay(events, 1999, 8, 10);
  auto note = std::find_if(reunion.begin(), reunion.end(),
                           [](const ParsedEvent& e) { return HasUidKind(e, "note"); });
  ASSERT_NE(note, reunion.end());
  std::string expected = LongNote;
  for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;)
    expected.replace(at, 2, "\n");
  EXPECT_EQ(note->Description, expected);
  EXPECT_EQ(note->Summary, expected.substr(0, expected.find('\n')));
  const std::vector<ParsedEvent> christmas = OfDay(events, 1999, 12, 25);
  EXPECT_TRUE(std::any_of(christmas.begin(), christmas.end(),
                          [](const ParsedEvent& e) { return e.Summary == "Caf\xC3\xA9 au lait"; }));
  const std::vector<ParsedEvent> valentine = OfDay(events, 1999, 2, 14);
  ASSERT_EQ(valentine.size(), 1u);
  EXPECT_EQ(valentine[0].Summary, "Caf\xC3\xA9 Day");
}

// What the grid and the day panel read after selecting each month of the fixture year
// is what the file holds for it: names, red days, the four quarter markers and notes.
TEST_F(IcalExport, EveryMonthOfTheFixtureYearEqualsTheWindow) {
  folder.Write("Aq1999.dat", "[0408]\r\n\tFirst line\r\n\tsecond\r\n[2511]\r\n\tTurkey\r\n");
  const std::vector<ParsedEvent> events = ParseWithLibical(Export(1999, 1999));
  const char* phases[8] = {"New Moon",  "", "First Quarter", "",
                           "Full Moon", "", "Last Quarter",  ""};
  std::size_t seen = 0;
  for (int month = 1; month <= 12; ++month) {
    SelectDate(1, month, 1999);
    for (int d = 1; d <= Selection.MonthDays; ++d) {
      SCOPED_TRACE(std::to_string(d) + "/" + std::to_string(month));
      const int k = Selection.MonthFirstIndex + d - 1;
      std::vector<std::string> names, moons, notes;
      for (const ParsedEvent& e : PhasesAndDaysOf(events, 1999, month, d)) {
        if (HasUidKind(e, "day")) {
          names.push_back(e.Summary);
          EXPECT_EQ(e.Holiday, IsRedDay(k));
        } else if (HasUidKind(e, "moon")) {
          moons.push_back(e.Summary);
        } else {
          EXPECT_FALSE(e.Holiday);
          notes.push_back(e.Description);
        }
        ++seen;
      }
      std::vector<std::string> shown;
      for (const std::string& name : DayNameList(k))
        if (!name.empty() && std::count(shown.begin(), shown.end(), Utf8OfBytes(name)) == 0)
          shown.push_back(Utf8OfBytes(name));
      EXPECT_EQ(names, shown);
      const int code = Selection.MoonPhaseTable[d];
      EXPECT_EQ(moons, code % 2 == 0 ? std::vector<std::string>{phases[code]}
                                     : std::vector<std::string>{});
      std::string note = DayNotes[k].Text;
      for (std::size_t at; (at = note.find("\r\n")) != std::string::npos;) note.erase(at, 1);
      EXPECT_EQ(notes, DayNotes[k].HasNote == 1 ? std::vector<std::string>{note}
                                                : std::vector<std::string>{});
    }
  }
  EXPECT_EQ(seen, events.size()) << "events on days that do not exist";

  // Worked facts of the year: August's quarters, a moveable holiday, Easter not red by
  // itself but as a Sunday.
  auto summaries = [&](int month, int day) {
    std::vector<std::string> out;
    for (const ParsedEvent& e : OfDay(events, 1999, month, day)) out.push_back(e.Summary);
    return out;
  };
  EXPECT_EQ(summaries(8, 4), (std::vector<std::string>{"Last Quarter", "First line"}));
  EXPECT_EQ(summaries(8, 11), std::vector<std::string>{"New Moon"});
  EXPECT_EQ(summaries(8, 19), std::vector<std::string>{"First Quarter"});
  EXPECT_EQ(summaries(8, 26), std::vector<std::string>{"Full Moon"});
  const std::vector<ParsedEvent> thanksgiving = OfDay(events, 1999, 11, 25);
  ASSERT_FALSE(thanksgiving.empty());
  EXPECT_EQ(thanksgiving[0].Summary, "Thanksgiving");
  EXPECT_TRUE(thanksgiving[0].Holiday);
  const std::vector<ParsedEvent> ashWednesday = OfDay(events, 1999, 2, 17);
  ASSERT_EQ(ashWednesday.size(), 1u);
  EXPECT_FALSE(ashWednesday[0].Holiday);
}

constexpr int SeriesToleranceMinutes = 5;

TEST_F(IcalExport, MoonPhasesAreAtTheirInstantInUtc) {
  const std::vector<ParsedEvent> events =
      ParseWithLibical(Export(2000, 2000, ExportContent{false, true, false}));
  // The new moon of 6 January 2000 was at 18:14 UT; the series is good to a few minutes.
  const std::vector<ParsedEvent> newMoon = OfDay(events, 2000, 1, 6);
  ASSERT_EQ(newMoon.size(), 1u);
  EXPECT_EQ(newMoon[0].Summary, "New Moon");
  EXPECT_EQ(newMoon[0].Hour, 18);
  EXPECT_NEAR(newMoon[0].Minute, 14, SeriesToleranceMinutes);
  // Twelve or thirteen of each phase a year, four kinds alternating in order.
  ASSERT_GE(events.size(), 48u);
  const std::vector<std::string> order = {"New Moon", "First Quarter", "Full Moon", "Last Quarter"};
  auto at = std::find(order.begin(), order.end(), events[0].Summary);
  ASSERT_NE(at, order.end());
  std::size_t expected = at - order.begin();
  for (const ParsedEvent& e : events) {
    EXPECT_EQ(e.Summary, order[expected % 4]) << e.Uid;
    ++expected;
  }
}

// The series gives dynamical time; the file gives UT, earlier by Delta T: a minute today,
// over an hour by 3000, some 59 hours by 9999, where the phase lands days before the day
// the grid marks (and the UID names).
struct DeltaTRow {
  const char* name;
  int year, month;
  double deltaTSeconds;  // the canon's value for the month
};

class PhaseInstants : public IcalExport, public ::testing::WithParamInterface<DeltaTRow> {};

TEST_P(PhaseInstants, AreTheSeriesInstantsLessDeltaT) {
  constexpr double ToleranceSeconds = 31;  // the minute the file gives, and Delta T's drift
  const DeltaTRow row = GetParam();
  const std::vector<ParsedEvent> events =
      ParseWithLibical(Export(row.year, row.year, ExportContent{false, true, false}));
  const std::vector<PrincipalPhase> phases = PrincipalPhasesOfMonth(row.year, row.month);
  ASSERT_GE(phases.size(), 3u);
  double worst = 0;
  for (const PrincipalPhase& phase : phases) {
    const CivilDate gridDay = JdToCivil(phase.Instant);
    const std::string uidDay = DayText(gridDay.Year, gridDay.Month, gridDay.Day);
    const auto event = std::find_if(events.begin(), events.end(),
                                    [&](const ParsedEvent& e) { return UidDay(e) == uidDay; });
    ASSERT_NE(event, events.end()) << uidDay;
    EXPECT_EQ(event->Summary, PhaseNames[phase.Code / 2]);
    const double lead = (phase.Instant - JdOf(event->Start)) * 86400;
    EXPECT_NEAR(lead, row.deltaTSeconds, ToleranceSeconds) << uidDay;
    worst = std::max(worst, std::fabs(lead - row.deltaTSeconds));
  }
  std::printf("%s: worst distance from Delta T %.1f s\n", row.name, worst);
  // The grid keeps the series' days.
  SelectDate(1, row.month, row.year);
  for (const PrincipalPhase& phase : phases)
    EXPECT_EQ(Selection.MoonPhaseTable[JdToCivil(phase.Instant).Day], phase.Code);
}

INSTANTIATE_TEST_SUITE_P(Years, PhaseInstants,
                         ::testing::Values(DeltaTRow{"first1583", 1583, 6, 128.7},
                                           DeltaTRow{"y2000", 2000, 1, 63.9},
                                           DeltaTRow{"y3000", 3000, 6, 4439.1},
                                           DeltaTRow{"last9999", 9999, 12, 214097.5}),
                         [](const ::testing::TestParamInfo<DeltaTRow>& info) {
                           return info.param.name;
                         });

// No client can hold 1 January 10000 (khal's dates and iCalendar's four-digit years end
// before it), so the events of 31 December 9999 run from its first to its last second in
// floating time; every other event has its end too, later than its start.
TEST_F(IcalExport, TheLastDayOf9999AndEveryEventHaveAnEnd) {
  ConfigureWith("31120=\"New Year's Eve\"\r\n");
  folder.Write("Aq9999.dat", "[3112]\r\n\tLast note of all\r\n");
  const std::string text = Export(9990, 9999);
  EXPECT_EQ(text.find(":10000"), std::string::npos);
  const std::vector<ParsedEvent> events = ParseWithLibical(text);
  ASSERT_GT(events.size(), 700u);
  for (const ParsedEvent& e : events) {
    SCOPED_TRACE(e.Uid + " " + e.Summary);
    ASSERT_TRUE(e.HasEnd);
    EXPECT_GT(icaltime_compare(e.End, e.Start), 0);
    EXPECT_EQ(e.End.is_date, e.Start.is_date);
  }
  std::vector<std::string> lastDay;
  for (const ParsedEvent& e : OfDay(events, 9999, 12, 31)) {
    SCOPED_TRACE(e.Summary);
    lastDay.push_back(e.Summary);
    EXPECT_FALSE(e.IsDate);
    EXPECT_FALSE(e.Utc) << "floating, as an all-day event is";
    EXPECT_EQ(icaltime_as_ical_string(e.Start), std::string("99991231T000000"));
    EXPECT_EQ(icaltime_as_ical_string(e.End), std::string("99991231T235959"));
  }
  EXPECT_EQ(lastDay, (std::vector<std::string>{"New Year's Eve", "Last note of all"}));
  // The day before is an all-day day as every other.
  const std::vector<ParsedEvent> christmas = OfDay(events, 9999, 12, 25);
  ASSERT_EQ(christmas.size(), 1u);
  EXPECT_TRUE(christmas[0].IsDate);
  EXPECT_TRUE(christmas[0].EndsNextDay);
}

// Two rules that both give Thanksgiving, and a name written in two encodings: the panel
// lists each twice, the file holds one event each (one UID, one thing said).
TEST_F(IcalExport, ANameListedTwiceOnADayIsOneEvent) {
  ConfigureWith("75110=Thanksgiving\r\n10030=Caf\xE9,Caf\xC3\xA9,Tea\r\n");
  SelectDate(25, 11, 1999);
  const std::vector<std::string> thanksgiving = DayNameList(Selection.SelIndex);
  ASSERT_EQ(std::count(thanksgiving.begin(), thanksgiving.end(), "Thanksgiving"), 2);
  SelectDate(10, 3, 1999);
  ASSERT_EQ(DayNameList(Selection.SelIndex).size(), 3u);
  const std::vector<ParsedEvent> events =
      ParseWithLibical(Export(1999, 1999, ExportContent{true, false, false}));
  auto summaries = [&](int month, int day) {
    std::vector<std::string> out;
    for (const ParsedEvent& e : OfDay(events, 1999, month, day)) out.push_back(e.Summary);
    return out;
  };
  EXPECT_EQ(summaries(11, 25), std::vector<std::string>{"Thanksgiving"});
  EXPECT_EQ(summaries(3, 10), (std::vector<std::string>{"Caf\xC3\xA9", "Tea"}));
  std::set<std::string> uids;
  for (const ParsedEvent& e : events) EXPECT_TRUE(uids.insert(e.Uid).second) << e.Uid;
}

struct EasterRow {
  const char* name;
  int year, month, day;
};

class EasterExport : public IcalExport, public ::testing::WithParamInterface<EasterRow> {};

TEST_P(EasterExport, EasterSundayOfTheYear) {
  const EasterRow row = GetParam();
  const std::vector<ParsedEvent> events =
      ParseWithLibical(Export(row.year, row.year, ExportContent{true, false, false}));
  std::vector<ParsedEvent> easter;
  for (const ParsedEvent& e : events)
    if (e.Summary == "Easter") easter.push_back(e);
  ASSERT_EQ(easter.size(), 1u);
  EXPECT_EQ(easter[0].Month, row.month);
  EXPECT_EQ(easter[0].Day, row.day);
  EXPECT_TRUE(easter[0].Holiday) << "a Sunday";
}

INSTANTIATE_TEST_SUITE_P(
    Years, EasterExport,
    ::testing::Values(EasterRow{"y1999", 1999, 4, 4}, EasterRow{"y2000", 2000, 4, 23},
                      EasterRow{"earliest1818", 1818, 3, 22},
                      EasterRow{"earliest2285", 2285, 3, 22}, EasterRow{"latest1943", 1943, 4, 25},
                      EasterRow{"latest2038", 2038, 4, 25}, EasterRow{"d29case1981", 1981, 4, 19},
                      EasterRow{"d29case2076", 2076, 4, 19}, EasterRow{"d28case1954", 1954, 4, 18},
                      EasterRow{"d28case2049", 2049, 4, 18}, EasterRow{"first1583", 1583, 4, 10},
                      EasterRow{"last9999", 9999, 3, 28}),
    [](const ::testing::TestParamInfo<EasterRow>& info) { return info.param.name; });

TEST_F(IcalExport, UidsDependOnDayKindAndTextOnly) {
  folder.Write("Aq2001.dat", "[0101]\r\n\tParty\r\n");
  auto uids = [&] {
    std::map<std::string, std::string> bySummary;
    for (const ParsedEvent& e : ParseWithLibical(Export(2001, 2001)))
      bySummary[std::to_string(e.Month) + "/" + std::to_string(e.Day) + " " + e.Summary] = e.Uid;
    return bySummary;
  };
  const auto first = uids();
  EXPECT_EQ(uids(), first) << "a second export gives the same UIDs";
  folder.Write("Aq2001.dat", "[0101]\r\n\tParty at noon\r\n");
  const auto changed = uids();
  EXPECT_EQ(changed.size(), first.size());
  for (const auto& [key, uid] : changed) {
    if (key == "1/1 Party at noon") {
      EXPECT_EQ(first.count("1/1 Party"), 1u);
      EXPECT_NE(uid, first.at("1/1 Party"));
    } else {
      EXPECT_EQ(uid, first.at(key)) << key;
    }
  }

  DayEvent day{EventKind::RecurringDay, 2001, 1, 1, "Caf\xE9", false, 0, 0};
  DayEvent utf8 = day;
  utf8.Text = "Caf\xC3\xA9";
  EXPECT_EQ(EventUid(day), EventUid(utf8)) << "the same characters in either encoding";
  DayEvent note = day;
  note.Kind = EventKind::Note;
  DayEvent nextDay = day;
  nextDay.Day = 2;
  EXPECT_NE(EventUid(day), EventUid(note));
  EXPECT_NE(EventUid(day), EventUid(nextDay));
}

// The export reads the window's notes of the selected year and other years' files, and
// leaves the selection, DayNotes and every file as they were.
TEST_F(IcalExport, LeavesTheSelectionTheNotesAndTheirFilesAlone) {
  const std::string otherYear = "[0203]\n\tfrom the file\n";  // LF ends: not as we write
  folder.Write("Aq2001.dat", otherYear);
  SelectDate(17, 5, 2000);
  DayNotes[Selection.SelIndex] = {1, "saved in the window, not yet written"};
  const SelectionState before = SaveSelectionState();
  const auto notesBefore = DayNotes;

  const std::vector<DayEvent> events = CollectDayEvents(1999, 2001, ExportContent{});

  std::vector<std::string> notes;
  for (const DayEvent& e : events)
    if (e.Kind == EventKind::Note) notes.push_back(e.Text);
  EXPECT_EQ(notes,
            (std::vector<std::string>{"saved in the window, not yet written", "from the file"}));
  EXPECT_EQ(Selection.SelDay, 17);
  EXPECT_EQ(Selection.SelMonth, 5);
  EXPECT_EQ(Selection.SelYear, 2000);
  // Every member, the year's tables, the daylight-saving range and the sun texts included.
  EXPECT_TRUE(Selection == before) << "the export left the selection changed";
  for (int k = 0; k < NoteSlots; ++k) {
    EXPECT_EQ(DayNotes[k].Text, notesBefore[k].Text) << k;
    EXPECT_EQ(DayNotes[k].HasNote, notesBefore[k].HasNote) << k;
  }
  EXPECT_EQ(folder.Read("Aq2001.dat"), otherYear);
  EXPECT_FALSE(fs::exists(folder.File("Aq2000.dat")));
  EXPECT_FALSE(fs::exists(folder.File("Aq1999.dat")));
}

// A window repaints between years: it sees its own selection then, a change it makes
// stays, and stopping there leaves the file as it was.
TEST_F(IcalExport, BetweenYearsTheWindowHasItsSelection) {
  SelectDate(17, 5, 2000);
  DayNotes[Selection.SelIndex] = {1, "saved in the window"};
  const SelectionState before = SaveSelectionState();
  const std::vector<DayEvent> plain = CollectDayEvents(1999, 2001, ExportContent{});

  std::vector<DayEvent> walked;
  std::vector<int> years;
  ForEachDayEvent(
      1999, 2001, ExportContent{}, [&](const DayEvent& event) { walked.push_back(event); },
      [&](int year) {
        years.push_back(year);
        EXPECT_TRUE(Selection == (year == 1999 ? before : SaveSelectionState())) << year;
        EXPECT_EQ(Selection.SelDay, year == 1999 ? 17 : 3) << year;
        if (year == 1999) SelectDate(3, 6, 2000);  // the window goes on living
      });
  EXPECT_EQ(years, (std::vector<int>{1999, 2000, 2001}));
  ASSERT_EQ(walked.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(walked[i].Text, plain[i].Text) << i;
  EXPECT_EQ(Selection.SelDay, 3) << "what the window chose meanwhile stays";
  EXPECT_EQ(Selection.SelMonth, 6);

  folder.Write("kept.ics", "old");
  const auto files = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Dir()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> filesBefore = files();
  struct Stop {};
  EXPECT_THROW(ExportICalendar(1999, 2001, ExportContent{}, folder.File("kept.ics"),
                               [](int year) {
                                 if (year == 2000) throw Stop{};
                               }),
               Stop);
  EXPECT_EQ(folder.Read("kept.ics"), "old");
  EXPECT_EQ(files(), filesBefore) << "no copy left behind";
}

struct SpanRow {
  const char* name;
  int from, to;
  const char* message;
};

class BadSpan : public IcalExport, public ::testing::WithParamInterface<SpanRow> {};

TEST_P(BadSpan, IsRefusedWithAMessageAndTheOldFileKept) {
  const SpanRow row = GetParam();
  folder.Write("out.ics", "old");
  try {
    ExportICalendar(row.from, row.to, ExportContent{}, folder.File("out.ics"));
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), row.message);
  }
  EXPECT_EQ(folder.Read("out.ics"), "old");
  EXPECT_TRUE(CollectDayEvents(row.from, row.to, ExportContent{}).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Spans, BadSpan,
    ::testing::Values(
        SpanRow{"before1583", 1582, 1590, "The years must lie between 1583 and 9999."},
        SpanRow{"after9999", 9990, 10000, "The years must lie between 1583 and 9999."},
        SpanRow{"reversed", 2001, 2000, "The first year must not come after the last year."}),
    [](const ::testing::TestParamInfo<SpanRow>& info) { return info.param.name; });

TEST_F(IcalExport, ReadOnlyFolderGivesAnErrorAndNoFile) {
  const std::string dir = folder.File("locked");
  fs::create_directory(dir);
  fs::permissions(folder.Dir(), fs::perms::all);
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  UnprivilegedUser user;
  if (!user.Active()) GTEST_SKIP() << "permission bits do not apply";
  EXPECT_THROW(ExportICalendar(2000, 2000, ExportContent{}, dir + "/out.ics"), FileError);
  EXPECT_FALSE(fs::exists(dir + "/out.ics"));
  EXPECT_TRUE(fs::is_empty(dir)) << "no temporary copy left behind";
}

TEST_F(IcalExport, UnreadableNotesFileStopsTheExportAndRestoresTheSelection) {
  SelectDate(3, 3, 1999);
  fs::create_directory(folder.File("Aq2000.dat"));  // something that is not a readable file
  folder.Write("out.ics", "old");
  try {
    ExportICalendar(1999, 2001, ExportContent{}, folder.File("out.ics"));
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("Aq2000.dat"), std::string::npos) << error.what();
  }
  EXPECT_EQ(folder.Read("out.ics"), "old");
  EXPECT_EQ(Selection.SelYear, 1999);
  EXPECT_EQ(Selection.SelMonth, 3);
  EXPECT_EQ(Selection.MonthCaption, "March 1999");
  // Without the notes the span exports.
  EXPECT_NO_THROW(
      ExportICalendar(1999, 2001, ExportContent{true, true, false}, folder.File("out.ics")));
}

// Debian's interpreter, where python3-icalendar installs, whatever else is on the path.
#define Python "/usr/bin/python3"

// A second parser that shares no code with libical reads the same events.
TEST_F(IcalExport, PythonIcalendarReadsTheSameEvents) {
  if (std::system(Python " -c 'import icalendar' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-icalendar is not installed";
  folder.Write("Aq1999.dat", NoteBlock("[1008]", LongNote));
  const std::string text = Export(1999, 1999);
  const std::vector<ParsedEvent> events = ParseWithLibical(text);
  folder.Write("read.py",
               "import sys, icalendar\n"
               "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
               "out = open(sys.argv[2], 'w', encoding='utf-8', newline='')\n"
               "for e in cal.walk('VEVENT'):\n"
               "    s = e.decoded('dtstart')\n"
               "    cats = e.get('categories')\n"
               "    cat = ','.join(str(c) for c in cats.cats) if cats is not None else ''\n"
               "    out.write('%s|%s|%s|%s|%s\\n' % (e['uid'], s.isoformat(), str(e['summary']),\n"
               "              cat, str(e['transp'])))\n");
  const std::string command = std::string(Python) + " " + folder.File("read.py") + " " +
                              folder.File("out.ics") + " " + folder.File("python.txt");
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> lines = SplitLines(folder.Read("python.txt"));
  ASSERT_EQ(lines.size(), events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    const ParsedEvent& e = events[i];
    char date[32];
    if (e.IsDate)
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", e.Year, e.Month, e.Day);
    else
      std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:00+00:00", e.Year, e.Month, e.Day,
                    e.Hour, e.Minute);
    EXPECT_EQ(lines[i], e.Uid + "|" + date + "|" + e.Summary + "|" + (e.Holiday ? "Holiday" : "") +
                            "|TRANSPARENT");
  }
}

#ifdef ALMAQUIN_EXE
// The program itself, copied beside a configuration, run with a command line.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(ALMAQUIN_EXE, folder.File("Almaquin.exe"));
    folder.Write("Almaquin.ini", UsaBaseWithCafe);
  }
  int Run(const std::string& arguments) {
    const std::string command = "cd / && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= " +
                                folder.File("Almaquin.exe") + " " + arguments + " 2>" +
                                folder.File("stderr.txt") + " </dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  TempFolder folder;
};

TEST_F(CommandLine, ExportsBesideTheProgramWithoutAWindow) {
  ASSERT_EQ(Run("--export-ics 2000 2001"), 0) << folder.Read("stderr.txt");
  EXPECT_EQ(folder.Read("stderr.txt"), "");
  const std::vector<ParsedEvent> events = ParseWithLibical(folder.Read("Almaquin2000-2001.ics"));
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const ParsedEvent& e) {
    return e.Summary == "Thanksgiving" && e.Year == 2001 && e.Month == 11 && e.Day == 22;
  }));
  ASSERT_EQ(Run("--export-ics 2000 2000 " + folder.File("chosen.ics")), 0);
  EXPECT_FALSE(ParseWithLibical(folder.Read("chosen.ics")).empty());
}

TEST_F(CommandLine, BadInputGivesAMessageAndStatusOne) {
  struct Row {
    const char* arguments;
    const char* message;
  } const rows[] = {
      {"--export-ics 1500 1600", "The years must lie between 1583 and 9999."},
      {"--export-ics 2001 2000", "The first year must not come after the last year."},
      {"--export-ics 2000", "usage: Almaquin.exe --export-ics FROM TO [FILE]"},
      {"--export-ics two thousand", "usage: Almaquin.exe --export-ics FROM TO [FILE]"},
      {"--export-ics 2000 2000 /nonexistent-folder/out.ics", "/nonexistent-folder/out.ics"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments);
    EXPECT_EQ(Run(row.arguments), 1);
    EXPECT_NE(folder.Read("stderr.txt").find(row.message), std::string::npos)
        << folder.Read("stderr.txt");
  }
  for (const auto& entry : fs::directory_iterator(folder.Dir()))
    EXPECT_NE(entry.path().extension(), ".ics") << entry.path();
}
#endif

}  // namespace
