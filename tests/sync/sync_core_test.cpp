// The sync's own files and the notes as events, without a server: Sync.ini, the state
// file, and a day's note written as an event and read back as other clients change it.
#include "sync_core.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>

#include "aged_file.h"
#include "config_file.h"
#include "file_io.h"
#include "note_event.h"
#include "sync_settings.h"
#include "sync_state.h"
#include "temp_folder.h"

namespace {

TEST(SyncSettingsFile, ReadsWhatAScriptWritesAndKeepsLinesItDoesNotKnow) {
  TempFolder folder;
  EXPECT_FALSE(ReadSyncSettings(folder.Dir()).Enabled) << "no file: sync is off";
  folder.Write("Sync.ini", "url= dav.example.org/cal/ \r\nUSER=ann\nEnabled=1\r\nComment=mine\r\n");
  SyncSettings settings = ReadSyncSettings(folder.Dir());
  EXPECT_EQ(settings.Url, "dav.example.org/cal/");
  EXPECT_EQ(settings.User, "ann");
  EXPECT_TRUE(settings.Enabled);
  EXPECT_EQ(NormalisedUrl(settings.Url), "https://dav.example.org/cal/") << "https by default";
  EXPECT_EQ(NormalisedUrl("http://127.0.0.1:5232/"), "http://127.0.0.1:5232/");

  // A user name with a line break cannot add a setting of its own.
  settings.User = "bob\r\nEnabled=0";
  settings.Enabled = false;
  WriteSyncSettings(folder.Dir(), settings);
  EXPECT_EQ(folder.Read("Sync.ini"),
            "Url=dav.example.org/cal/\r\nUser=bobEnabled=0\r\nEnabled=0\r\nComment=mine\r\n");
  EXPECT_EQ(ReadSyncSettings(folder.Dir()).User, "bobEnabled=0");
}

TEST(SyncStateFile, KeepsEveryRecordAndSkipsWhatItCannotTrust) {
  TempFolder folder;
  SyncState state;
  state.Collection = "https://dav.example.org/ann/almaquin-notes/";
  state.FoundFrom = "https://dav.example.org/";
  state.Token = "http://radicale.org/ns/sync/abc";
  state.CTag = "\"ctag 1\"";
  state.Days[20260317] = {NoteHash("Dentist"), "\"e1\"", "/ann/n/almaquin-note-20260317.ics"};
  state.Days[20240229] = {NoteHash(""), "", "/ann/n/x.ics"};
  state.Days[20260318] = {1, "\"bad\tetag\"", "/ann/n/y.ics"};  // a TAB would shift fields
  state.Others["/ann/n/meeting.ics"] = "\"m1\"";
  state.Adopting["/ann/n/lunch.ics"] = {20260318, "\"l1\""};
  state.Waiting = {20260317, 99991231};
  state.LastSync = 1700000000;
  state.LastResult = "Offline: dav.example.org\ncannot be reached";
  WriteSyncState(folder.Dir(), state);

  const SyncState read = ReadSyncState(folder.Dir());
  EXPECT_EQ(read.Collection, state.Collection);
  EXPECT_EQ(read.FoundFrom, state.FoundFrom);
  EXPECT_EQ(read.Token, state.Token);
  EXPECT_EQ(read.CTag, state.CTag);
  ASSERT_EQ(read.Days.size(), 3u);
  EXPECT_EQ(read.Days.at(20260317).Hash, NoteHash("Dentist"));
  EXPECT_EQ(read.Days.at(20260317).ETag, "\"e1\"");
  EXPECT_EQ(read.Days.at(20260318).ETag, "") << "an ETag that cannot be kept is unknown";
  EXPECT_EQ(read.Others, state.Others);
  ASSERT_EQ(read.Adopting.size(), 1u);
  EXPECT_EQ(read.Adopting.at("/ann/n/lunch.ics").Day, 20260318);
  EXPECT_EQ(read.Adopting.at("/ann/n/lunch.ics").ETag, "\"l1\"");
  EXPECT_EQ(read.Waiting, state.Waiting);
  EXPECT_EQ(read.LastSync, state.LastSync);
  EXPECT_EQ(read.LastResult, "Offline: dav.example.org cannot be reached");

  // Lines of no known form, a day that does not exist, a broken hash: skipped.
  folder.Write("SyncState.dat",
               "AlmaquinSyncState 1\r\nDay=20250229\t0000000000000001\t\"e\"\t/a.ics\r\n"
               "Day=20260101\tnothex\t\"e\"\t/b.ics\r\nrubbish\r\nWaiting=2026\r\n"
               "Day=20260102\t0000000000000002\t\"e\"\t/c.ics\r\n");
  const SyncState partly = ReadSyncState(folder.Dir());
  ASSERT_EQ(partly.Days.size(), 1u);
  EXPECT_EQ(partly.Days.at(20260102).Href, "/c.ics");
  EXPECT_TRUE(partly.Waiting.empty());

  MarkDayWaiting(folder.Dir(), 20260105);
  EXPECT_EQ(ReadSyncState(folder.Dir()).Waiting, std::set<DayKey>{20260105});
  EXPECT_EQ(ReadSyncState(folder.Dir()).Days.size(), 1u) << "marking keeps the records";
}

struct RoundTrip {
  const char* name;
  DayKey day;
  std::string note;      // as the notes file holds it
  std::string expected;  // as it comes back into a notes file
  const char* dtend;     // expected DTEND line, or "" for none
};

class NoteAsEvent : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(NoteAsEvent, IsAnAllDayEventOfItsDayAndReadsBack) {
  const RoundTrip& row = GetParam();
  const std::string data = NoteEventText(row.day, row.note, 1700000000);
  EXPECT_NE(data.find("DTSTART;VALUE=DATE:" + std::to_string(row.day) + "\r\n"), std::string::npos)
      << data;
  if (*row.dtend)
    EXPECT_NE(data.find(row.dtend), std::string::npos) << data;
  else
    EXPECT_EQ(data.find("DTEND"), std::string::npos) << data;
  EXPECT_NE(data.find("TRANSP:TRANSPARENT"), std::string::npos);
  EXPECT_NE(data.find("UID:" + NoteEventUid(row.day)), std::string::npos);
  const CalendarEvent event = ReadCalendarEvent(data);
  ASSERT_TRUE(event.AllDay) << data;
  EXPECT_EQ(event.Day, row.day);
  EXPECT_EQ(DayOfNoteEventUid(event.Uid), row.day);
  EXPECT_EQ(NoteOfEvent(event, NoteHash(row.note)), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NoteAsEvent,
    ::testing::Values(
        RoundTrip{"OneLine", 20260317, "Dentist 9:30", "Dentist 9:30", "DTEND;VALUE=DATE:20260318"},
        RoundTrip{"LinesWithBlanksAndBrackets", 20261231,
                  "Party\r\n\r\n  [0101]\ttab, comma; backslash\\",
                  "Party\r\n\r\n  [0101]\ttab, comma; backslash\\", "DTEND;VALUE=DATE:20270101"},
        RoundTrip{"Windows1252BytesBecomeUtf8", 20240229, "Caf\xe9 \x80 5",
                  "Caf\xc3\xa9 \xe2\x82\xac 5", "DTEND;VALUE=DATE:20240301"},
        RoundTrip{"Utf8Stays", 15830101, "\xe2\x98\x83 snow", "\xe2\x98\x83 snow",
                  "DTEND;VALUE=DATE:15830102"},
        RoundTrip{"LeadingBlanksStay", 20260318, "  indented\r\n\tand a tab",
                  "  indented\r\n\tand a tab", "DTEND;VALUE=DATE:20260319"},
        RoundTrip{"EmptyFirstLines", 20260319, "\r\n \r\nDentist\r\nroom 4",
                  "\r\n \r\nDentist\r\nroom 4", "DTEND;VALUE=DATE:20260320"},
        RoundTrip{"LastDayHasNoNextDay", 99991231, "the end", "the end", ""}),
    [](const auto& info) { return std::string(info.param.name); });

CalendarEvent Event(const std::string& summary, const std::string& description) {
  CalendarEvent event;
  event.AllDay = true;
  event.Day = 20260317;
  event.Summary = summary;
  event.Description = description;
  return event;
}

TEST(NoteOfAnEvent, TitleAndDescriptionAsOtherClientsLeaveThem) {
  // The rule the README gives, row by row.
  EXPECT_EQ(NoteOfEvent(Event("Dentist", ""), std::nullopt), "Dentist") << "title only";
  EXPECT_EQ(NoteOfEvent(Event("Dentist", "Dentist\nroom 4"), std::nullopt), "Dentist\r\nroom 4");
  EXPECT_EQ(NoteOfEvent(Event("Doctor", "Dentist\nroom 4"), NoteHash("Dentist\r\nroom 4")),
            "Doctor\r\nroom 4")
      << "only the title was edited: it replaces the first line";
  EXPECT_EQ(NoteOfEvent(Event("Doctor", "Dentist\nroom 5"), NoteHash("Dentist\r\nroom 4")),
            "Doctor\r\nDentist\r\nroom 5")
      << "both edited: neither is lost";
  EXPECT_EQ(NoteOfEvent(Event("Lunch", "bring the card"), std::nullopt),
            "Lunch\r\nbring the card")
      << "a phone's event: title above its description";
  EXPECT_EQ(NoteOfEvent(Event("", "  \n  "), std::nullopt), "");
}

TEST(CalendarData, OnlyWholeSingleDaysCanBeNotes) {
  const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:u\r\n";
  const std::string tail = "SUMMARY:s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  struct Row {
    const char* name;
    std::string lines;
    bool allDay;
  };
  const Row rows[] = {
      {"no end", "DTSTART;VALUE=DATE:20260317\r\n", true},
      {"one day", "DTSTART;VALUE=DATE:20260317\r\nDTEND;VALUE=DATE:20260318\r\n", true},
      {"duration of a day", "DTSTART;VALUE=DATE:20260317\r\nDURATION:P1D\r\n", true},
      {"timed", "DTSTART:20260317T093000Z\r\nDTEND:20260317T100000Z\r\n", false},
      {"two days", "DTSTART;VALUE=DATE:20260317\r\nDTEND;VALUE=DATE:20260319\r\n", false},
      {"recurring", "DTSTART;VALUE=DATE:20260317\r\nRRULE:FREQ=YEARLY\r\n", false},
      {"no such day", "DTSTART;VALUE=DATE:20250229\r\n", false},
      {"before the calendar", "DTSTART;VALUE=DATE:15821231\r\n", false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ReadCalendarEvent(head + row.lines + tail).AllDay, row.allDay) << row.name;
  for (const char* junk : {"", "BEGIN:VCALENDAR", "\xff\xfe<xml/>", "BEGIN:VTODO\r\nEND:VTODO\r\n"})
    EXPECT_FALSE(ReadCalendarEvent(junk).AllDay) << junk;
  // Blanks that begin a description are the note's own, also in a folded line and with
  // parameters; the mark that carries them through the parser is no text of its own.
  const std::string day = "DTSTART;VALUE=DATE:20260317\r\n";
  const std::pair<std::string, std::string> descriptions[] = {
      {"DESCRIPTION:\r\n   folded\\n x\r\n", "  folded\n x"},
      {"description;LANGUAGE=\"en:gb\":\t a\r\n", "\t a"},
      {"DESCRIPTION: \xEE\x80\x80s\r\n", " \xEE\x80\x80s"},
  };
  for (const auto& [lines, text] : descriptions)
    EXPECT_EQ(ReadCalendarEvent(head + day + lines + tail).Description, text) << lines;
  EXPECT_FALSE(DayOfNoteEventUid("almaquin-note-20250229@almaquin"));
  EXPECT_FALSE(DayOfNoteEventUid("almaquin-note-2026031@almaquin"));
  // Later generations of a day's event, when another client took the first for itself.
  EXPECT_EQ(DayOfNoteEventUid(NoteEventUid(20260317, 2)), 20260317);
  EXPECT_EQ(NoteEventGeneration("/cal/" + NoteEventFileName(20260317, 2)), 2);
  EXPECT_EQ(NoteEventGeneration("/cal/" + NoteEventFileName(20260317)), 1);
  EXPECT_EQ(NoteEventGeneration("/cal/lunch.ics"), 1);
  for (const char* uid :
       {"almaquin-note-20260317-1@almaquin", "almaquin-note-20260317-02@almaquin",
        "almaquin-note-20260317-100@almaquin", "almaquin-note-20260317-@almaquin"})
    EXPECT_FALSE(DayOfNoteEventUid(uid)) << uid;
}

// A collection held in memory that answers writes as a CalDAV server does: conditional
// on the ETag. `Meanwhile` runs once, just before the first write, as another client
// that saves between this sync's listing and its write.
class MemoryCollection : public CalendarCollection {
 public:
  std::function<void(MemoryCollection&)> Meanwhile;
  // A server whose listing since a token misses what happened meanwhile (as one that
  // reports differences between two states of the collection can).
  bool StaleListing = false;

  void Store(const std::string& href, const std::string& data) {
    items_[href] = {href, "\"" + std::to_string(++version_) + "\"", data};
  }
  void Remove(const std::string& href) { items_.erase(href); }
  const RemoteData* Item(const std::string& href) const {
    const auto item = items_.find(href);
    return item == items_.end() ? nullptr : &item->second;
  }

  std::string Address() const override { return "memory:/cal/"; }
  RemoteChanges ChangesSince(const std::string& token, const std::string&) override {
    RemoteChanges changes;
    if (StaleListing && !token.empty()) {
      changes.Unchanged = true;
      changes.Token = token;
      return changes;
    }
    changes.Token = "t";
    changes.Complete = true;
    for (const auto& [href, item] : items_) changes.Items.push_back({href, item.ETag});
    return changes;
  }
  std::vector<RemoteData> Fetch(const std::vector<std::string>& hrefs) override {
    std::vector<RemoteData> found;
    for (const std::string& href : hrefs)
      if (const RemoteData* item = Item(href)) found.push_back(*item);
    return found;
  }
  std::string HrefOf(const std::string& fileName) const override { return "/cal/" + fileName; }
  WriteResult Put(const std::string& href, const std::string& data,
                  const std::string& ifMatch) override {
    OtherClientWrites();
    const RemoteData* item = Item(href);
    if (ifMatch.empty() ? item != nullptr : item == nullptr || item->ETag != ifMatch)
      return {WriteOutcome::Conflict, {}};
    Store(href, data);
    return {WriteOutcome::Done, items_[href].ETag};
  }
  WriteResult Delete(const std::string& href, const std::string& ifMatch) override {
    OtherClientWrites();
    const RemoteData* item = Item(href);
    if (item == nullptr) return {WriteOutcome::Missing, {}};
    if (item->ETag != ifMatch) return {WriteOutcome::Conflict, {}};
    items_.erase(href);
    return {WriteOutcome::Done, {}};
  }

 private:
  void OtherClientWrites() {
    if (!Meanwhile) return;
    const auto once = std::move(Meanwhile);
    Meanwhile = nullptr;
    once(*this);
  }
  std::map<std::string, RemoteData> items_;
  int version_ = 0;
};

// Another client writes the day between the listing and this sync's write: the write
// gets 412, the day is read again, and neither text is lost.
TEST(SyncRace, AWriteRefusedAsChangedMeanwhileKeepsBothTexts) {
  const std::string marker = ConflictMarker;
  struct Row {
    const char* name;
    std::string before;  // notes file at the first sync ("" for none)
    std::string here;    // notes file at the second sync
    DayKey day;
    std::string there;     // the other client's note of that day
    std::string expected;  // notes file after the second sync
    std::string onServer;  // that day's note on the server after it ("" for none)
  };
  const Row rows[] = {
      {"edited on both sides", "[1703]\r\n\tDentist\r\n", "[1703]\r\n\tDentist 9:30\r\n", 20260317,
       "Doctor", "[1703]\r\n\tDentist 9:30\r\n\t" + marker + "\r\n\tDoctor\r\n",
       "Dentist 9:30\r\n" + marker + "\r\nDoctor"},
      {"made on both sides", "", "[1803]\r\n\tLunch\r\n", 20260318, "Lunch with Ann",
       "[1803]\r\n\tLunch\r\n\t" + marker + "\r\n\tLunch with Ann\r\n",
       "Lunch\r\n" + marker + "\r\nLunch with Ann"},
      {"deleted here, edited there", "[0104]\r\n\tfools\r\n[0204]\r\n\tkeep\r\n",
       "[0204]\r\n\tkeep\r\n", 20260401, "fools, edited",
       "[0104]\r\n\tfools, edited\r\n[0204]\r\n\tkeep\r\n", "fools, edited"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder folder;
    ExeDir = folder.Dir();
    MemoryCollection server;
    if (!row.before.empty()) {
      folder.Write("Aq2026.dat", row.before);
      RunSync(server, folder.Dir(), 1700000000);
    }
    folder.Write("Aq2026.dat", row.here);
    // Written in place, a while before this sync: a file still being written is waited for.
    ASSERT_TRUE(AgeFile(folder.File("Aq2026.dat")));
    const std::string href = "/cal/" + NoteEventFileName(row.day);
    server.Meanwhile = [&](MemoryCollection& collection) {
      collection.Store(href, NoteEventText(row.day, row.there, 1700000000));
    };
    const SyncReport report = RunSync(server, folder.Dir(), 1700000000);
    EXPECT_FALSE(server.Meanwhile) << "the other client wrote first";
    EXPECT_EQ(folder.Read("Aq2026.dat"), row.expected);
    const RemoteData* event = server.Item(href);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(NoteOfEvent(ReadCalendarEvent(event->CalendarData), std::nullopt), row.onServer);
    EXPECT_EQ(report.Waiting, 0) << "all sent in the same sync";
    EXPECT_EQ(CountWaitingChanges(folder.Dir()), 0);
  }
  ExeDir.clear();
}

// An event deleted by another client while its edit here was sent, on a server whose
// listing does not show it: the write gets 412, the read again finds nothing, and that
// is a deletion there: the note, changed here, is sent again in the same sync.
TEST(SyncRace, AnEventDeletedWhileItsEditWasSentIsSentAgain) {
  TempFolder folder;
  ExeDir = folder.Dir();
  MemoryCollection server;
  folder.Write("Aq2026.dat", "[1703]\r\n\tDentist\r\n");
  RunSync(server, folder.Dir(), 1700000000);
  folder.Write("Aq2026.dat", "[1703]\r\n\tDentist 9:30\r\n");
  ASSERT_TRUE(AgeFile(folder.File("Aq2026.dat")));
  const std::string href = "/cal/" + NoteEventFileName(20260317);
  server.StaleListing = true;
  server.Meanwhile = [&](MemoryCollection& collection) { collection.Remove(href); };
  const SyncReport report = RunSync(server, folder.Dir(), 1700000000);
  EXPECT_EQ(folder.Read("Aq2026.dat"), "[1703]\r\n\tDentist 9:30\r\n");
  ASSERT_NE(server.Item(href), nullptr);
  EXPECT_EQ(NoteOfEvent(ReadCalendarEvent(server.Item(href)->CalendarData), std::nullopt),
            "Dentist 9:30");
  EXPECT_EQ(report.Waiting, 0);
  EXPECT_EQ(report.Unsent, "");

  // Another client that writes the day before each of this sync's tries: the day is not
  // sent, and the sync says so, naming it; neither text is lost.
  int writes = 0;
  std::function<void(MemoryCollection&)> again = [&](MemoryCollection& collection) {
    collection.Store(href,
                     NoteEventText(20260317, "Doctor " + std::to_string(++writes), 1700000000));
    collection.Meanwhile = again;
  };
  server.Meanwhile = again;
  folder.Write("Aq2026.dat", "[1703]\r\n\tDentist 10:00\r\n");
  ASSERT_TRUE(AgeFile(folder.File("Aq2026.dat")));
  const SyncReport busy = RunSync(server, folder.Dir(), 1700000000);
  EXPECT_NE(busy.Unsent.find("17 March 2026 (changed on the server again"), std::string::npos)
      << busy.Unsent;
  EXPECT_NE(folder.Read("Aq2026.dat").find("Dentist 10:00"), std::string::npos);
  EXPECT_NE(folder.Read("Aq2026.dat").find("Doctor"), std::string::npos);
  EXPECT_GT(CountWaitingChanges(folder.Dir()), 0);
  ExeDir.clear();
}

// A server's change that cannot be written here (the notes file is read-only) waits:
// the sync says why, leaves both sides as they were, and takes the change once the file
// can be written.
TEST(SyncRace, AServerChangeThatCannotBeWrittenWaitsForTheFile) {
  TempFolder folder;
  ExeDir = folder.Dir();
  MemoryCollection server;
  folder.Write("Aq2026.dat", "[1703]\r\n\tDentist\r\n");
  RunSync(server, folder.Dir(), 1700000000);
  const std::string href = "/cal/" + NoteEventFileName(20260317);
  server.Store(href, NoteEventText(20260317, "Doctor", 1700000000));  // a phone's edit

  ::chmod(folder.File("Aq2026.dat").c_str(), 0444);
  try {
    RunSync(server, folder.Dir(), 1700000000);
    ADD_FAILURE() << "a file that cannot be written is an error";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("Aq2026.dat"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("the server's change waits for the next sync"),
              std::string::npos)
        << "no word of the window's save: " << error.what();
  }
  EXPECT_EQ(folder.Read("Aq2026.dat"), "[1703]\r\n\tDentist\r\n");
  EXPECT_EQ(NoteOfEvent(ReadCalendarEvent(server.Item(href)->CalendarData), std::nullopt), "Doctor")
      << "the phone's edit is not overwritten";

  ::chmod(folder.File("Aq2026.dat").c_str(), 0644);
  RunSync(server, folder.Dir(), 1700000000);
  EXPECT_EQ(folder.Read("Aq2026.dat"), "[1703]\r\n\tDoctor\r\n");
  ExeDir.clear();
}

}  // namespace
