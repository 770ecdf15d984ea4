// The notes synced through real servers that the test starts and stops, Radicale and
// Xandikos: two drives, each with its own copy of the program run as "Almaquin.exe
// --sync", and a third client (the test's own HTTP requests) that edits, adds and deletes
// events as a phone would. Faults are real ones: a server stopped, a wrong password, a
// process killed in the middle, a server that answers nonsense.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "caldav_client.h"
#include "dav_xml.h"
#include "config_file.h"
#include "note_event.h"
#include "radicale_server.h"
#include "sync_clients.h"
#include "sync_core.h"
#include "sync_state.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A phone's write went in: servers say 201 for a new event, 201 or 204 for a replaced one.
bool Written(int status) { return status == 201 || status == 204; }

// A timed event written the way a phone would write it: DTSTART and DTEND carry a time in UTC
// instead of VALUE=DATE. The first test expects the sync to leave it on the server as it is, and
// never to read it as a note or delete it.
const std::string Meeting =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:phone-meeting\r\n"
    "DTSTAMP:20260101T000000Z\r\nDTSTART:20260319T090000Z\r\nDTEND:20260319T100000Z\r\n"
    "SUMMARY:Meeting\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// One Radicale server is shared by every test of this fixture, and each test signs in as its own
// user (carol, erin, gil) so that their calendars never mix.
class ServerSync : public ::testing::Test {
 protected:
  // Runs once before the first ServerSync test. The server stays up until TearDownTestSuite
  // deletes it after the last one.
  static void SetUpTestSuite() {
    server_ = new RadicaleServer({{"carol", "carol-secret"},
                                  {"erin", "erin-secret"},
                                  {"gil", "gil-secret"}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static RadicaleServer* server_;
};
// The out-of-class definition that the static member needs. It stays null outside the suite's
// lifetime.
RadicaleServer* ServerSync::server_ = nullptr;

// The scenarios every server must pass, on Radicale (one server, a user per test) and on
// Xandikos (a server per test: it has no users). Xandikos reports the difference between
// two states of a collection, so a sync token kept from before a sync's own writes hides
// what other clients do to those events afterwards.
class BothServers : public ::testing::TestWithParam<const char*> {
 protected:
  // Runs once for the whole instantiated suite, so Radicale is started even though the Xandikos
  // runs never use it.
  static void SetUpTestSuite() {
    radicale_ = new RadicaleServer({{"ann", "ann-secret"},
                                    {"bob", "bob-secret"},
                                    {"hal", "hal-secret"},
                                    {"ivy", "ivy-secret"},
                                    {"jon", "jon-secret"}});
  }
  static void TearDownTestSuite() {
    delete radicale_;
    radicale_ = nullptr;
  }
  // gtest makes a new fixture object for every test, so each Xandikos run gets a fresh server that
  // goes away with the fixture. The parameter is compared as std::string, because comparing the
  // const char* directly would compare pointers.
  void SetUp() override {
    if (std::string(GetParam()) == "Xandikos") xandikos_ = std::make_unique<XandikosServer>();
  }
  // The address a user's drive is set up with: Radicale's user, Xandikos' bare server.
  std::string Url(const std::string& user) const {
    // Under Xandikos the user argument is ignored and every drive gets the bare server address.
    return xandikos_ ? xandikos_->Url() : radicale_->Url(user);
  }

  static RadicaleServer* radicale_;
  std::unique_ptr<XandikosServer> xandikos_;
};
RadicaleServer* BothServers::radicale_ = nullptr;

// Two Drives with the same account stand for two copies of the program syncing one calendar. The
// Phone edits that calendar directly over HTTP.
TEST_P(BothServers, ANoteTravelsBetweenTwoDrivesAndAPhonesChangesComeBack) {
  const Drive a(Url("ann"), "ann", "ann-secret");
  const Drive b(Url("ann"), "ann", "ann-secret");
  // Notes are written as a "[DDMM]" header followed by tab-indented lines with CRLF endings: here
  // 17 March with two lines and 1 April with one.
  a.WriteNotes(2026, "[1703]\r\n\tDentist 9:30\r\n\troom 4\r\n[0104]\r\n\tfools\r\n");
  // Sync returns 0 on success, and Errors() is streamed only when an assertion fails.
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  ASSERT_EQ(b.Sync(), 0) << b.Errors();
  EXPECT_EQ(b.Notes(2026), a.Notes(2026));

  // The phone reaches the calendar through the collection URL that drive A recorded in its state
  // during its first sync.
  Phone phone(a.State().Collection, "ann", "ann-secret");
  std::map<std::string, RemoteData> events = phone.Events();
  // Each note is kept on the server as one event named almaquin-note-YYYYMMDD.ics.
  ASSERT_EQ(events.size(), 2u);
  const CalendarEvent dentist = ReadCalendarEvent(events.at("almaquin-note-20260317.ics").CalendarData);
  // A note becomes an all-day event whose summary is its first line and whose description is the
  // whole note, with LF between the lines.
  EXPECT_TRUE(dentist.AllDay);
  EXPECT_EQ(dentist.Summary, "Dentist 9:30");
  EXPECT_EQ(dentist.Description, "Dentist 9:30\nroom 4");

  // The phone renames the dentist, adds a lunch for the whole next day and a timed
  // meeting, and deletes the first of April.
  std::string renamed = events.at("almaquin-note-20260317.ics").CalendarData;
  // 20 is the length of "SUMMARY:Dentist 9:30" (8 + 12 characters), so only the title is replaced.
  renamed.replace(renamed.find("SUMMARY:Dentist 9:30"), 20, "SUMMARY:Doctor 9:30");
  EXPECT_TRUE(Written(phone.Put("almaquin-note-20260317.ics", renamed)));
  EXPECT_TRUE(Written(phone.Put("lunch.ics", AllDayEvent("phone-lunch", "20260318", "Lunch", "with Ann"))));
  EXPECT_TRUE(Written(phone.Put("meeting.ics", Meeting)));
  EXPECT_TRUE(phone.Delete("almaquin-note-20260401.ics"));

  // B syncs first and picks up the phone's changes. The new title replaces the note's first line,
  // the lunch becomes a two-line note on 18 March, and 1 April is gone.
  ASSERT_EQ(b.Sync(), 0) << b.Errors();
  EXPECT_EQ(b.Notes(2026), "[1703]\r\n\tDoctor 9:30\r\n\troom 4\r\n[1803]\r\n\tLunch\r\n\twith Ann\r\n");
  // The lunch is carried under the day's own event from now on; the meeting is not ours.
  events = phone.Events();
  // Three events, not four: after the sync the phone's lunch.ics no longer sits beside the lunch's
  // almaquin-note-20260318.ics, and the meeting is the third.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events.contains("almaquin-note-20260318.ics"));
  EXPECT_EQ(events.at("meeting.ics").CalendarData.find("DTSTART:20260319T090000Z") != std::string::npos,
            true);
  // A catches up with what B and the phone did, and both drives end with the same text.
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  EXPECT_EQ(a.Notes(2026), b.Notes(2026));

  // A note removed here deletes its event, and then the note on the other drive.
  b.WriteNotes(2026, "[1803]\r\n\tLunch\r\n\twith Ann\r\n");
  ASSERT_EQ(b.Sync(), 0) << b.Errors();
  EXPECT_FALSE(phone.Events().contains("almaquin-note-20260317.ics"));
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  EXPECT_EQ(a.Notes(2026), "[1803]\r\n\tLunch\r\n\twith Ann\r\n");
  // The meeting outlives every note change because it was never a note's event.
  EXPECT_TRUE(phone.Events().contains("meeting.ics")) << "a timed event is never deleted";
}

TEST_P(BothServers, EditsOfTheSameDayOnBothDrivesKeepBothTexts) {
  const Drive a(Url("bob"), "bob", "bob-secret");
  const Drive b(Url("bob"), "bob", "bob-secret");
  // Three days to start with: 1, 2 and 4 May. Both drives sync so they share the same base before
  // they diverge.
  a.WriteNotes(2026, "[0105]\r\n\tMay Day\r\n[0205]\r\n\ttwo\r\n[0405]\r\n\tfour\r\n");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  ASSERT_EQ(b.Sync(), 0) << b.Errors();

  // Both change the first of May; each changes a day of its own; A deletes the fourth
  // while B edits it.
  a.WriteNotes(2026, "[0105]\r\n\tMay Day, said A\r\n[0205]\r\n\ttwo\r\n[0305]\r\n\tthree from A\r\n");
  b.WriteNotes(2026, "[0105]\r\n\tMay Day, said B\r\n[0205]\r\n\ttwo, said B\r\n[0405]\r\n\tfour, said B\r\n");
  // A syncs first, so its versions reach the server. B then finds 1 May changed on both sides.
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  ASSERT_EQ(b.Sync(), 0) << b.Errors();
  // Expected merge on B: B's text, then a ConflictMarker line, then A's text for 1 May. 2 May has
  // only B's edit, 3 May only A's addition, and 4 May keeps B's edit over A's delete.
  const std::string both = "[0105]\r\n\tMay Day, said B\r\n\t" + std::string(ConflictMarker) +
                           "\r\n\tMay Day, said A\r\n[0205]\r\n\ttwo, said B\r\n[0305]\r\n\tthree "
                           "from A\r\n[0405]\r\n\tfour, said B\r\n";
  EXPECT_EQ(b.Notes(2026), both);
  // Only 1 May is reported. 2 May changed on B alone and is not a conflict.
  EXPECT_NE(b.Errors().find("20260501"), std::string::npos) << "the user is told which day";
  EXPECT_EQ(b.Errors().find("20260502"), std::string::npos);
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  EXPECT_EQ(a.Notes(2026), both);
  // A receives the merged text as an ordinary change, so no message appears on it.
  EXPECT_EQ(a.Errors(), "") << "told once, on the drive that merged";
}

// A note this drive sent, then deleted on the phone, goes here too; one edited here
// meanwhile is sent again (deleted there, changed here: the note wins).
TEST_P(BothServers, APhonesDeleteAfterTheDrivesOwnWriteIsSeen) {
  const Drive a(Url("hal"), "hal", "hal-secret");
  a.WriteNotes(2026, "[0103]\r\n\tfirst\r\n[0203]\r\n\tsecond\r\n[0303]\r\n\tthird\r\n");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  Phone phone(a.State().Collection, "hal", "hal-secret");
  // The phone deletes two events right after the drive's own writes. Under Xandikos, a token kept
  // from before those writes would hide these deletes.
  ASSERT_TRUE(phone.Delete("almaquin-note-20260301.ics"));
  ASSERT_TRUE(phone.Delete("almaquin-note-20260302.ics"));
  // Meanwhile 2 March is edited on the drive, so that day has both a delete there and an edit
  // here.
  a.WriteNotes(2026, "[0103]\r\n\tfirst\r\n[0203]\r\n\tsecond, edited\r\n[0303]\r\n\tthird\r\n");

  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  // 1 March follows the phone's delete. 2 March stays with its edit, because a changed note beats
  // a remote delete.
  EXPECT_EQ(a.Notes(2026), "[0203]\r\n\tsecond, edited\r\n[0303]\r\n\tthird\r\n");
  const std::map<std::string, RemoteData> events = phone.Events();
  EXPECT_EQ(events.size(), 2u);
  ASSERT_TRUE(events.contains("almaquin-note-20260302.ics"));
  EXPECT_EQ(NoteOfEvent(ReadCalendarEvent(events.at("almaquin-note-20260302.ics").CalendarData),
                        std::nullopt),
            "second, edited");
  // Nothing is left queued: the edited 2 March went out in this same sync.
  EXPECT_EQ(a.Waiting(), 0);
}

// The phone makes a note's event a timed one: that event is the phone's now. The note
// stays, goes out again as a new all-day event of its day, and the day keeps syncing.
TEST_P(BothServers, APhoneTurningANotesEventTimedLeavesTheNoteAndTheDayFree) {
  const Drive a(Url("ivy"), "ivy", "ivy-secret");
  a.WriteNotes(2026, "[1703]\r\n\tDentist\r\n");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  Phone phone(a.State().Collection, "ivy", "ivy-secret");
  std::string timed = phone.Events().at("almaquin-note-20260317.ics").CalendarData;
  const std::size_t start = timed.find("DTSTART;VALUE=DATE:20260317");
  const std::size_t end = timed.find("DTEND;VALUE=DATE:20260318");
  ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << timed;
  // The later field is replaced first so the earlier offset stays valid. This holds as long as
  // DTEND follows DTSTART in the event the sync wrote. The 25-character all-day end becomes a
  // 22-character timed one.
  timed.replace(end, 25, "DTEND:20260317T100000Z");
  // 27 is the length of "DTSTART;VALUE=DATE:20260317". The replacement has 24 characters.
  timed.replace(start, 27, "DTSTART:20260317T093000Z");
  ASSERT_TRUE(Written(phone.Put("almaquin-note-20260317.ics", timed)));

  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  // The note is untouched even though its event is now timed.
  EXPECT_EQ(a.Notes(2026), "[1703]\r\n\tDentist\r\n");
  std::map<std::string, RemoteData> events = phone.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NE(events.at("almaquin-note-20260317.ics").CalendarData.find("DTSTART:20260317T093000Z"),
            std::string::npos)
      << "the timed event is left as the phone made it";
  // The day's usual event name is taken by the phone's timed event, so the note goes out again
  // under the same name with a "-2" suffix.
  ASSERT_TRUE(events.contains("almaquin-note-20260317-2.ics"));
  EXPECT_EQ(NoteOfEvent(ReadCalendarEvent(events.at("almaquin-note-20260317-2.ics").CalendarData),
                        std::nullopt),
            "Dentist");

  // Another drive gets the note once; an edit and a delete and a new note of the day go out.
  const Drive b(Url("ivy"), "ivy", "ivy-secret");
  // A second drive sees the timed event and the -2 event, yet gets the note only once.
  ASSERT_EQ(b.Sync(), 0) << b.Errors();
  EXPECT_EQ(b.Notes(2026), "[1703]\r\n\tDentist\r\n");
  // An empty notes file removes the note, which must delete its -2 event but not the phone's timed
  // one.
  a.WriteNotes(2026, "");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  a.WriteNotes(2026, "[1703]\r\n\tDentist again\r\n");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  ASSERT_EQ(b.Sync(), 0) << b.Errors();
  EXPECT_EQ(b.Notes(2026), "[1703]\r\n\tDentist again\r\n");
  events = phone.Events();
  // Still two events: the untouched timed one and a single all-day event for the new note.
  EXPECT_EQ(events.size(), 2u);
  EXPECT_NE(events.at("almaquin-note-20260317.ics").CalendarData.find("DTSTART:20260317T093000Z"),
            std::string::npos);
}

// A note of a Windows-1252 notes file whose title only was edited on the phone: the title
// replaces its first line, as for any note.
TEST_P(BothServers, ATitleEditOnThePhoneReachesAWindows1252Note) {
  const Drive a(Url("jon"), "jon", "jon-secret");
  // The file holds the note as Windows-1252 bytes. The event on the server carries the same title
  // as UTF-8, which is what the search below looks for.
  a.WriteNotes(2026, "[1703]\r\n\tCaf\xe9 at 9\r\n\troom 4\r\n");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  Phone phone(a.State().Collection, "jon", "jon-secret");
  std::string event = phone.Events().at("almaquin-note-20260317.ics").CalendarData;
  const std::string cafe = "SUMMARY:Caf\xc3\xa9 at 9";
  const std::size_t title = event.find(cafe);
  ASSERT_NE(title, std::string::npos) << event;
  event.replace(title, cafe.size(), "SUMMARY:Tea at 9");
  ASSERT_TRUE(Written(phone.Put("almaquin-note-20260317.ics", event)));

  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  // Only the first line changes, and the rest of the note survives the round trip through the two
  // encodings.
  EXPECT_EQ(a.Notes(2026), "[1703]\r\n\tTea at 9\r\n\troom 4\r\n");
  EXPECT_EQ(a.Waiting(), 0) << "nothing left to send";
}

// The name generator makes the test names end in /Radicale and /Xandikos. gtest accepts these
// because they are letters only.
INSTANTIATE_TEST_SUITE_P(Servers, BothServers, ::testing::Values("Radicale", "Xandikos"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(ServerSync, ASyncKilledInTheMiddleFinishesAtTheNextOne) {
  const Drive a(server_->Url("carol"), "carol", "carol-secret");
  std::string notes;
  // Index 60 is skipped as the day that only a leap year has, per the comment, so 365 notes are
  // written. That is the count of days and events checked after the resumed sync.
  for (int k = 1; k <= 366; ++k) {
    if (k == 60) continue;  // 2027 is a common year
    int day = 0, month = 0;
    DateOfDayIndex(k, day, month);
    char header[32];
    // The header is "[DDMM]" plus CRLF, at most 8 characters, so 32 bytes are ample.
    std::snprintf(header, sizeof header, "[%02d%02d]\r\n", day, month);
    notes += header + std::string("\tday ") + std::to_string(k) + "\r\n";
  }
  a.WriteNotes(2027, notes);
  // StartSync runs the sync in its own process and returns its pid, so the test can kill it.
  const pid_t sync = a.StartSync();
  // The state reaches the disk every hundred events written: kill once it has.
  const timespec pause{0, 5'000'000};
  bool killed = false;
  for (int tries = 0; tries < 12000 && !killed; ++tries) {
    if (a.Folder().Read("SyncState.dat").find("Day=") != std::string::npos) {
      // The loop is left even when kill fails. killed then stays false and the assertion after the
      // wait reports it.
      killed = ::kill(sync, SIGKILL) == 0;
      break;
    }
    int status = 0;
    // WNOHANG reaps a sync that has already ended. The test then fails, since nothing was
    // interrupted, and FAIL() returns from the test.
    if (::waitpid(sync, &status, WNOHANG) == sync) FAIL() << "the sync ended before the kill";
    ::nanosleep(&pause, nullptr);
  }
  int status = 0;
  ::waitpid(sync, &status, 0);
  // WIFSIGNALED confirms the process died from the signal rather than by exiting.
  ASSERT_TRUE(killed && WIFSIGNALED(status)) << "killed in the middle";
  const std::size_t recorded = a.State().Days.size();
  EXPECT_GT(recorded, 0u);
  // Some days, but not all 365, were recorded before the kill, so the next sync really resumes.
  EXPECT_LT(recorded, 365u);

  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  EXPECT_EQ(a.Notes(2027), notes) << "nothing of the notes changed";
  EXPECT_EQ(a.State().Days.size(), 365u);
  Phone phone(a.State().Collection, "carol", "carol-secret");
  // Exactly 365 events shows the interrupted writes left no doubles.
  EXPECT_EQ(phone.Events().size(), 365u) << "one event per day, none twice";
  const Drive b(server_->Url("carol"), "carol", "carol-secret");
  ASSERT_EQ(b.Sync(), 0) << b.Errors();
  EXPECT_EQ(b.Notes(2027), notes);
}

TEST_F(ServerSync, AWrongPasswordChangesNothingOnEitherSide) {
  const Drive a(server_->Url("erin"), "erin", "erin-secret");
  a.WriteNotes(2026, "[2512]\r\n\tChristmas\r\n");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  Phone phone(a.State().Collection, "erin", "erin-secret");
  const std::string before = phone.Events().at("almaquin-note-20261225.ics").CalendarData;

  a.WriteNotes(2026, "[2512]\r\n\tChristmas at home\r\n");
  // The drive now holds a password the server refuses. Sync returns 1 for a failed sync.
  a.SetPassword("not-erins");
  EXPECT_EQ(a.Sync(), 1);
  EXPECT_NE(a.Errors().find("refused the user name or password"), std::string::npos) << a.Errors();
  // The refused password must not be echoed in the message.
  EXPECT_EQ(a.Errors().find("not-erins"), std::string::npos) << "no password in a message";
  EXPECT_EQ(a.Notes(2026), "[2512]\r\n\tChristmas at home\r\n");
  EXPECT_EQ(phone.Events().at("almaquin-note-20261225.ics").CalendarData, before);
  // The real password must not end up in the settings or the state file.
  for (const char* file : {"Sync.ini", "SyncState.dat"})
    EXPECT_EQ(a.Folder().Read(file).find("erin-secret"), std::string::npos) << file;

  // A password file that others may read is refused before anything is sent.
  a.SetPassword("erin-secret", 0644);
  EXPECT_EQ(a.Sync(), 1);
  EXPECT_NE(a.Errors().find("may be read by others"), std::string::npos) << a.Errors();
  a.SetPassword("erin-secret");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  EXPECT_NE(phone.Events().at("almaquin-note-20261225.ics").CalendarData.find("Christmas at home"),
            std::string::npos);
}

TEST_F(ServerSync, ACalendarDeletedOnTheServerIsMadeAgainAndNoNoteIsLost) {
  const Drive a(server_->Url("gil"), "gil", "gil-secret");
  a.WriteNotes(2026, "[0107]\r\n\tholiday\r\n[0207]\r\n\ttwo\r\n");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  const std::string collection = a.State().Collection;
  Phone phone(collection, "gil", "gil-secret");
  EXPECT_EQ(phone.Events().size(), 2u);
  // A separate client with the same account deletes the whole collection behind the drive's back.
  CalDavClient web(ServerAccount{QUrl(QString::fromStdString(server_->Url("gil"))),
                                 QStringLiteral("gil"), QStringLiteral("gil-secret"), QString()});
  ASSERT_EQ(web.Request("DELETE", QUrl(QString::fromStdString(collection))).Status, 200);

  a.WriteNotes(2026, "[0107]\r\n\tholiday by the sea\r\n[0207]\r\n\ttwo\r\n");
  // The first sync after the delete fails, names the likely cause and keeps the local edit.
  EXPECT_EQ(a.Sync(), 1);
  EXPECT_NE(a.Errors().find("it may have been deleted"), std::string::npos) << a.Errors();
  EXPECT_NE(a.Errors().find("The next sync looks for it"), std::string::npos) << a.Errors();
  EXPECT_EQ(a.Notes(2026), "[0107]\r\n\tholiday by the sea\r\n[0207]\r\n\ttwo\r\n");

  // The next sync makes the calendar again. Because it is new and empty, it is not taken to mean
  // the notes were deleted.
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  EXPECT_EQ(a.Notes(2026), "[0107]\r\n\tholiday by the sea\r\n[0207]\r\n\ttwo\r\n")
      << "a calendar made anew is empty, and that deletes no note here";
  EXPECT_EQ(a.State().Collection, collection) << "made again under its name";
  std::map<std::string, RemoteData> events = phone.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(NoteOfEvent(ReadCalendarEvent(events.at("almaquin-note-20260701.ics").CalendarData),
                        std::nullopt),
            "holiday by the sea");
}

TEST(ServerGone, AChangeWaitsWhileTheServerIsDownAndGoesOutAfter) {
  // This test has its own server because it stops and restarts it.
  RadicaleServer server(std::map<std::string, std::string>{{"dan", "dan-secret"}});
  const Drive a(server.Url("dan"), "dan", "dan-secret");
  a.WriteNotes(2026, "[0107]\r\n\tholiday\r\n");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();

  a.WriteNotes(2026, "[0107]\r\n\tholiday by the sea\r\n");
  server.Stop();
  EXPECT_EQ(a.Sync(), 1);
  EXPECT_NE(a.Errors().find("Offline"), std::string::npos) << a.Errors();
  EXPECT_EQ(a.Notes(2026), "[0107]\r\n\tholiday by the sea\r\n");
  // rfind with position 0 is a prefix test: LastResult must start with "Offline".
  EXPECT_EQ(a.State().LastResult.rfind("Offline", 0), 0u);
  // ExeDir is a global of the code under test, and it stays pointed at this drive's folder for the
  // rest of the process.
  ExeDir = a.Folder().Dir();
  EXPECT_EQ(CountWaitingChanges(a.Folder().Dir()), 1) << "one change waiting";

  // The same server object is started again, and the waiting change goes out at the next sync.
  server.Start();
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  EXPECT_EQ(CountWaitingChanges(a.Folder().Dir()), 0);
  const Drive b(server.Url("dan"), "dan", "dan-secret");
  ASSERT_EQ(b.Sync(), 0) << b.Errors();
  EXPECT_EQ(b.Notes(2026), "[0107]\r\n\tholiday by the sea\r\n");
}

TEST(UntrustedServer, ACertificateTheSystemDoesNotTrustIsRefusedNamingTheServer) {
  // The second argument makes the server use a certificate the system does not trust, as the test
  // name says.
  RadicaleServer server(std::map<std::string, std::string>{{"fay", "fay-secret"}}, true);
  const Drive a(server.Url("fay"), "fay", "fay-secret");
  a.WriteNotes(2026, "[1703]\r\n\tDentist\r\n");
  EXPECT_EQ(a.Sync(), 1);
  EXPECT_NE(a.Errors().find("The certificate of 127.0.0.1 is not trusted"), std::string::npos)
      << a.Errors();
  EXPECT_EQ(a.Notes(2026), "[1703]\r\n\tDentist\r\n");
  // No day is recorded, because the sync stopped before sending anything.
  EXPECT_TRUE(a.State().Days.empty());
  // This iterator form reports errors through the error_code instead of throwing. A missing folder
  // just yields no entries.
  std::error_code none;
  for (const auto& entry : fs::recursive_directory_iterator(server.StorageFolder(), none))
    EXPECT_NE(entry.path().extension(), ".ics") << "nothing reached the server: " << entry.path();
}

// A tiny server of the test's own that gives every request the same answer.
class FakeServer {
 public:
  // Writes the answer body and a Python script to a temporary folder, then starts the script. The
  // script reads each request's body, then sends the fixed status and body for any method, since
  // every do_ name resolves to answer.
  FakeServer(int status, const std::string& body) : port_(FreePort()) {
    folder_.Write("body", body);
    folder_.Write("server.py",
                  "import http.server, sys\n"
                  "body = open(sys.argv[2], 'rb').read()\n"
                  "class Answer(http.server.BaseHTTPRequestHandler):\n"
                  "    def answer(self):\n"
                  "        self.rfile.read(int(self.headers.get('Content-Length') or 0))\n"
                  "        self.send_response(int(sys.argv[3]))\n"
                  "        self.send_header('Content-Type', 'application/xml')\n"
                  "        self.send_header('Content-Length', str(len(body)))\n"
                  "        self.end_headers()\n"
                  "        self.wfile.write(body)\n"
                  "    def __getattr__(self, name):\n"
                  "        if name.startswith('do_'): return self.answer\n"
                  "        raise AttributeError(name)\n"
                  "    def log_message(self, *args): pass\n"
                  "http.server.HTTPServer(('127.0.0.1', int(sys.argv[1])), Answer).serve_forever()\n");
    // The child runs python3 with the port, body file and status as argv[1] to argv[3], in the
    // order the script reads them.
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string script = folder_.File("server.py"), answer = folder_.File("body");
      const std::string port = std::to_string(port_), code = std::to_string(status);
      ::execlp("python3", "python3", script.c_str(), port.c_str(), answer.c_str(), code.c_str(),
               static_cast<char*>(nullptr));
      // If exec fails, _exit ends the child at once, so it never runs the test's code or
      // destructors.
      _exit(127);
    }
    const timespec pause{0, 20'000'000};
    // Polls every 20 ms, up to 1,500 times (30 seconds), until the port accepts connections. After
    // the last try the constructor returns anyway.
    for (int tries = 0; tries < 1500 && !Accepts(port_); ++tries) ::nanosleep(&pause, nullptr);
  }
  // SIGTERM ends the script, and waitpid reaps it so no child outlives the row.
  ~FakeServer() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // The /cal/ path matches the href that the calendar answer describes.
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/cal/"; }

 private:
  TempFolder folder_;
  int port_;
  pid_t pid_ = -1;
};

TEST(BadServer, NonsenseAndHugeAnswersGiveAClearMessageAndChangeNothing) {
  // A multistatus describing /cal/ as a calendar collection, left unclosed so each row can add its
  // own ending.
  const std::string calendar =
      "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" "
      "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:response><d:href>/cal/</d:href><d:propstat>"
      "<d:prop><d:resourcetype><d:collection/><c:calendar/></d:resourcetype></d:prop>"
      "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
  struct Row {
    const char* name;
    int status;
    std::string body;
    const char* message;
  };
  const Row rows[] = {
      {"cut-off XML", 207, calendar + "<d:response><d:href>/cal/x", "not the XML of a calendar"},
      {"no multistatus", 207, "<html><body>Welcome</body></html>", "not the XML of a calendar"},
      {"huge", 207, calendar + std::string(17 << 20, ' ') + "</d:multistatus>", "larger than 16 MB"},
      {"a web page", 200, "<html>It works!</html>", "is not a calendar (CalDAV) server"},
  };
  for (const Row& row : rows) {
    FakeServer server(row.status, row.body);
    // The fake server ignores credentials, so any account will do.
    const Drive a(server.Url(), "ann", "ann-secret");
    a.WriteNotes(2026, "[1703]\r\n\tDentist\r\n");
    EXPECT_EQ(a.Sync(), 1) << row.name;
    EXPECT_NE(a.Errors().find(row.message), std::string::npos) << row.name << ": " << a.Errors();
    EXPECT_EQ(a.Notes(2026), "[1703]\r\n\tDentist\r\n") << row.name;
    // Whatever the answer, nothing is recorded and the notes stay as written.
    EXPECT_TRUE(a.State().Days.empty()) << row.name;
  }
}

// The answers a server gives (also the fuzz target's seeds), read as the sync reads them.
TEST(ServerAnswers, ListingsEventsAndCalendarsAreReadFromTheirXml) {
  // Reads a saved answer from the folder named by SYNC_ANSWERS and parses it as a sync does. A
  // missing file gives empty bytes.
  const auto read = [](const char* name) {
    std::ifstream in(std::string(SYNC_ANSWERS) + "/" + name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return ReadMultiStatus(QByteArray::fromStdString(bytes));
  };
  const MultiStatus listing = read("sync-collection.xml");
  ASSERT_EQ(listing.Responses.size(), 2u);
  EXPECT_EQ(listing.Responses[0].ETag, QStringLiteral("\"3c1b-17\""));
  // A 404 inside a sync-collection listing marks an event removed since the token.
  EXPECT_EQ(listing.Responses[1].Status, 404) << "removed since the token";
  EXPECT_EQ(listing.SyncToken, QStringLiteral("http://radicale.org/ns/sync/5f2a"));

  const MultiStatus events = read("multiget.xml");
  ASSERT_EQ(events.Responses.size(), 2u);
  const CalendarEvent note = ReadCalendarEvent(events.Responses[0].CalendarData.toStdString());
  EXPECT_TRUE(note.AllDay);
  // The note text comes back with CRLF between its lines, as in the notes file.
  EXPECT_EQ(NoteOfEvent(note, std::nullopt), "Dentist 9:30\r\nroom 4");
  EXPECT_FALSE(ReadCalendarEvent(events.Responses[1].CalendarData.toStdString()).AllDay);

  const MultiStatus calendars = read("propfind.xml");
  ASSERT_EQ(calendars.Responses.size(), 2u);
  EXPECT_EQ(calendars.Responses[0].HomeSetHrefs, QStringList{QStringLiteral("/ann/")});
  EXPECT_TRUE(calendars.Responses[1].IsCalendar && calendars.Responses[1].TakesEvents);
  EXPECT_EQ(calendars.Responses[1].DisplayName, QStringLiteral("Almaquin notes"));
  // An unterminated multistatus makes the reader throw SyncError rather than return a partial
  // result.
  EXPECT_THROW(ReadMultiStatus("<multistatus xmlns=\"DAV:\"><response>"), SyncError);
}

}  // namespace

int main(int argc, char** argv) {
  // The Qt objects the tests create, such as the CalDAV client, run under this application object,
  // which lives until RUN_ALL_TESTS returns.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
