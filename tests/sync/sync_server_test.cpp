// The notes synced through a real Radicale server that the test starts and stops: two
// drives, each with its own copy of the program run as "Almaquin.exe --sync", and a
// third client (the test's own HTTP requests) that edits, adds and deletes events as a
// phone would. Faults are real ones: a server stopped, a wrong password, a process
// killed in the middle, a server that answers nonsense.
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
#include "sync_core.h"
#include "sync_state.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// One installation of the calendar: its folder holds the program, Sync.ini, the notes
// and the sync state.
class Drive {
 public:
  Drive(const std::string& url, const std::string& user, const std::string& password) {
    fs::copy_file(ALMAQUIN_EXE, folder_.File("Almaquin.exe"));
    folder_.Write("Sync.ini", "Url=" + url + "\r\nUser=" + user + "\r\nEnabled=1\r\n");
    SetPassword(password);
  }
  void SetPassword(const std::string& password, unsigned mode = 0600) const {
    folder_.Write("password", password + "\n");
    ::chmod(folder_.File("password").c_str(), mode);
  }
  pid_t StartSync() const {
    const pid_t child = ::fork();
    if (child == 0) {
      const std::string errors = folder_.File("errors");
      freopen(errors.c_str(), "w", stderr);
      const std::string program = folder_.File("Almaquin.exe");
      const std::string password = folder_.File("password");
      ::execl(program.c_str(), program.c_str(), "--sync", "--sync-password-file",
              password.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
  }
  // The exit status of one "--sync"; its stderr in Errors().
  int Sync() const {
    int status = 0;
    ::waitpid(StartSync(), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string Errors() const { return folder_.Read("errors"); }
  std::string Notes(int year) const { return folder_.Read("Aq" + std::to_string(year) + ".dat"); }
  void WriteNotes(int year, const std::string& content) const {
    folder_.Write("Aq" + std::to_string(year) + ".dat", content);
  }
  SyncState State() const { return ReadSyncState(folder_.Dir()); }
  const TempFolder& Folder() const { return folder_; }

 private:
  TempFolder folder_;
};

// The third client: plain HTTP requests, as a phone's calendar sends them.
class Phone {
 public:
  Phone(const std::string& collection, const std::string& user, const std::string& password)
      : client_(ServerAccount{QUrl(QString::fromStdString(collection)), QString::fromStdString(user),
                              QString::fromStdString(password), QString()}) {}
  // Every event of the collection by its file name.
  std::map<std::string, RemoteData> Events() {
    std::vector<std::string> hrefs;
    for (const RemoteItem& item : client_.ChangesSince("", "").Items) hrefs.push_back(item.Href);
    std::map<std::string, RemoteData> events;
    for (RemoteData& data : client_.Fetch(hrefs))
      events[data.Href.substr(data.Href.find_last_of('/') + 1)] = std::move(data);
    return events;
  }
  int Put(const std::string& name, const std::string& data) {
    return client_
        .Request("PUT", Url(name), QByteArray::fromStdString(data),
                 {{"Content-Type", "text/calendar; charset=utf-8"}})
        .Status;
  }
  int Delete(const std::string& name) { return client_.Request("DELETE", Url(name)).Status; }

 private:
  QUrl Url(const std::string& name) const {
    return client_.Collection().resolved(QUrl(QString::fromStdString(name)));
  }
  CalDavClient client_;
};

std::string AllDayEvent(const std::string& uid, const std::string& date, const std::string& summary,
                        const std::string& description) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" + date + "\r\nSUMMARY:" + summary +
         (description.empty() ? "" : "\r\nDESCRIPTION:" + description) +
         "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

const std::string Meeting =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:phone-meeting\r\n"
    "DTSTAMP:20260101T000000Z\r\nDTSTART:20260319T090000Z\r\nDTEND:20260319T100000Z\r\n"
    "SUMMARY:Meeting\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

class ServerSync : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new RadicaleServer({{"ann", "ann-secret"},
                                  {"bob", "bob-secret"},
                                  {"carol", "carol-secret"},
                                  {"erin", "erin-secret"},
                                  {"gil", "gil-secret"}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static RadicaleServer* server_;
};
RadicaleServer* ServerSync::server_ = nullptr;

TEST_F(ServerSync, ANoteTravelsBetweenTwoDrivesAndAPhonesChangesComeBack) {
  const Drive a(server_->Url("ann"), "ann", "ann-secret");
  const Drive b(server_->Url("ann"), "ann", "ann-secret");
  a.WriteNotes(2026, "[1703]\r\n\tDentist 9:30\r\n\troom 4\r\n[0104]\r\n\tfools\r\n");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  ASSERT_EQ(b.Sync(), 0) << b.Errors();
  EXPECT_EQ(b.Notes(2026), a.Notes(2026));

  Phone phone(a.State().Collection, "ann", "ann-secret");
  std::map<std::string, RemoteData> events = phone.Events();
  ASSERT_EQ(events.size(), 2u);
  const CalendarEvent dentist = ReadCalendarEvent(events.at("almaquin-note-20260317.ics").CalendarData);
  EXPECT_TRUE(dentist.AllDay);
  EXPECT_EQ(dentist.Summary, "Dentist 9:30");
  EXPECT_EQ(dentist.Description, "Dentist 9:30\nroom 4");

  // The phone renames the dentist, adds a lunch for the whole next day and a timed
  // meeting, and deletes the first of April.
  std::string renamed = events.at("almaquin-note-20260317.ics").CalendarData;
  renamed.replace(renamed.find("SUMMARY:Dentist 9:30"), 20, "SUMMARY:Doctor 9:30");
  EXPECT_EQ(phone.Put("almaquin-note-20260317.ics", renamed), 201);
  EXPECT_EQ(phone.Put("lunch.ics", AllDayEvent("phone-lunch", "20260318", "Lunch", "with Ann")), 201);
  EXPECT_EQ(phone.Put("meeting.ics", Meeting), 201);
  EXPECT_EQ(phone.Delete("almaquin-note-20260401.ics"), 200);

  ASSERT_EQ(b.Sync(), 0) << b.Errors();
  EXPECT_EQ(b.Notes(2026), "[1703]\r\n\tDoctor 9:30\r\n\troom 4\r\n[1803]\r\n\tLunch\r\n\twith Ann\r\n");
  // The lunch is carried under the day's own event from now on; the meeting is not ours.
  events = phone.Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events.contains("almaquin-note-20260318.ics"));
  EXPECT_EQ(events.at("meeting.ics").CalendarData.find("DTSTART:20260319T090000Z") != std::string::npos,
            true);
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  EXPECT_EQ(a.Notes(2026), b.Notes(2026));

  // A note removed here deletes its event, and then the note on the other drive.
  b.WriteNotes(2026, "[1803]\r\n\tLunch\r\n\twith Ann\r\n");
  ASSERT_EQ(b.Sync(), 0) << b.Errors();
  EXPECT_FALSE(phone.Events().contains("almaquin-note-20260317.ics"));
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  EXPECT_EQ(a.Notes(2026), "[1803]\r\n\tLunch\r\n\twith Ann\r\n");
  EXPECT_TRUE(phone.Events().contains("meeting.ics")) << "a timed event is never deleted";
}

TEST_F(ServerSync, EditsOfTheSameDayOnBothDrivesKeepBothTexts) {
  const Drive a(server_->Url("bob"), "bob", "bob-secret");
  const Drive b(server_->Url("bob"), "bob", "bob-secret");
  a.WriteNotes(2026, "[0105]\r\n\tMay Day\r\n[0205]\r\n\ttwo\r\n[0405]\r\n\tfour\r\n");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  ASSERT_EQ(b.Sync(), 0) << b.Errors();

  // Both change the first of May; each changes a day of its own; A deletes the fourth
  // while B edits it.
  a.WriteNotes(2026, "[0105]\r\n\tMay Day, said A\r\n[0205]\r\n\ttwo\r\n[0305]\r\n\tthree from A\r\n");
  b.WriteNotes(2026, "[0105]\r\n\tMay Day, said B\r\n[0205]\r\n\ttwo, said B\r\n[0405]\r\n\tfour, said B\r\n");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  ASSERT_EQ(b.Sync(), 0) << b.Errors();
  const std::string both = "[0105]\r\n\tMay Day, said B\r\n\t" + std::string(ConflictMarker) +
                           "\r\n\tMay Day, said A\r\n[0205]\r\n\ttwo, said B\r\n[0305]\r\n\tthree "
                           "from A\r\n[0405]\r\n\tfour, said B\r\n";
  EXPECT_EQ(b.Notes(2026), both);
  EXPECT_NE(b.Errors().find("20260501"), std::string::npos) << "the user is told which day";
  EXPECT_EQ(b.Errors().find("20260502"), std::string::npos);
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  EXPECT_EQ(a.Notes(2026), both);
  EXPECT_EQ(a.Errors(), "") << "told once, on the drive that merged";
}

TEST_F(ServerSync, ASyncKilledInTheMiddleFinishesAtTheNextOne) {
  const Drive a(server_->Url("carol"), "carol", "carol-secret");
  std::string notes;
  for (int k = 1; k <= 366; ++k) {
    if (k == 60) continue;  // 2027 is a common year
    int day = 0, month = 0;
    DateOfDayIndex(k, day, month);
    char header[32];
    std::snprintf(header, sizeof header, "[%02d%02d]\r\n", day, month);
    notes += header + std::string("\tday ") + std::to_string(k) + "\r\n";
  }
  a.WriteNotes(2027, notes);
  const pid_t sync = a.StartSync();
  // The state reaches the disk every hundred events written: kill once it has.
  const timespec pause{0, 5'000'000};
  bool killed = false;
  for (int tries = 0; tries < 12000 && !killed; ++tries) {
    if (a.Folder().Read("SyncState.dat").find("Day=") != std::string::npos) {
      killed = ::kill(sync, SIGKILL) == 0;
      break;
    }
    int status = 0;
    if (::waitpid(sync, &status, WNOHANG) == sync) FAIL() << "the sync ended before the kill";
    ::nanosleep(&pause, nullptr);
  }
  int status = 0;
  ::waitpid(sync, &status, 0);
  ASSERT_TRUE(killed && WIFSIGNALED(status)) << "killed in the middle";
  const std::size_t recorded = a.State().Days.size();
  EXPECT_GT(recorded, 0u);
  EXPECT_LT(recorded, 365u);

  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  EXPECT_EQ(a.Notes(2027), notes) << "nothing of the notes changed";
  EXPECT_EQ(a.State().Days.size(), 365u);
  Phone phone(a.State().Collection, "carol", "carol-secret");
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
  a.SetPassword("not-erins");
  EXPECT_EQ(a.Sync(), 1);
  EXPECT_NE(a.Errors().find("refused the user name or password"), std::string::npos) << a.Errors();
  EXPECT_EQ(a.Errors().find("not-erins"), std::string::npos) << "no password in a message";
  EXPECT_EQ(a.Notes(2026), "[2512]\r\n\tChristmas at home\r\n");
  EXPECT_EQ(phone.Events().at("almaquin-note-20261225.ics").CalendarData, before);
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
  CalDavClient web(ServerAccount{QUrl(QString::fromStdString(server_->Url("gil"))),
                                 QStringLiteral("gil"), QStringLiteral("gil-secret"), QString()});
  ASSERT_EQ(web.Request("DELETE", QUrl(QString::fromStdString(collection))).Status, 200);

  a.WriteNotes(2026, "[0107]\r\n\tholiday by the sea\r\n[0207]\r\n\ttwo\r\n");
  EXPECT_EQ(a.Sync(), 1);
  EXPECT_NE(a.Errors().find("it may have been deleted"), std::string::npos) << a.Errors();
  EXPECT_NE(a.Errors().find("The next sync looks for it"), std::string::npos) << a.Errors();
  EXPECT_EQ(a.Notes(2026), "[0107]\r\n\tholiday by the sea\r\n[0207]\r\n\ttwo\r\n");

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
  RadicaleServer server(std::map<std::string, std::string>{{"dan", "dan-secret"}});
  const Drive a(server.Url("dan"), "dan", "dan-secret");
  a.WriteNotes(2026, "[0107]\r\n\tholiday\r\n");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();

  a.WriteNotes(2026, "[0107]\r\n\tholiday by the sea\r\n");
  server.Stop();
  EXPECT_EQ(a.Sync(), 1);
  EXPECT_NE(a.Errors().find("Offline"), std::string::npos) << a.Errors();
  EXPECT_EQ(a.Notes(2026), "[0107]\r\n\tholiday by the sea\r\n");
  EXPECT_EQ(a.State().LastResult.rfind("Offline", 0), 0u);
  ExeDir = a.Folder().Dir();
  EXPECT_EQ(CountWaitingChanges(a.Folder().Dir()), 1) << "one change waiting";

  server.Start();
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  EXPECT_EQ(CountWaitingChanges(a.Folder().Dir()), 0);
  const Drive b(server.Url("dan"), "dan", "dan-secret");
  ASSERT_EQ(b.Sync(), 0) << b.Errors();
  EXPECT_EQ(b.Notes(2026), "[0107]\r\n\tholiday by the sea\r\n");
}

TEST(UntrustedServer, ACertificateTheSystemDoesNotTrustIsRefusedNamingTheServer) {
  RadicaleServer server(std::map<std::string, std::string>{{"fay", "fay-secret"}}, true);
  const Drive a(server.Url("fay"), "fay", "fay-secret");
  a.WriteNotes(2026, "[1703]\r\n\tDentist\r\n");
  EXPECT_EQ(a.Sync(), 1);
  EXPECT_NE(a.Errors().find("The certificate of 127.0.0.1 is not trusted"), std::string::npos)
      << a.Errors();
  EXPECT_EQ(a.Notes(2026), "[1703]\r\n\tDentist\r\n");
  EXPECT_TRUE(a.State().Days.empty());
  std::error_code none;
  for (const auto& entry : fs::recursive_directory_iterator(server.StorageFolder(), none))
    EXPECT_NE(entry.path().extension(), ".ics") << "nothing reached the server: " << entry.path();
}

// A tiny server of the test's own that gives every request the same answer.
class FakeServer {
 public:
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
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string script = folder_.File("server.py"), answer = folder_.File("body");
      const std::string port = std::to_string(port_), code = std::to_string(status);
      ::execlp("python3", "python3", script.c_str(), port.c_str(), answer.c_str(), code.c_str(),
               static_cast<char*>(nullptr));
      _exit(127);
    }
    const timespec pause{0, 20'000'000};
    for (int tries = 0; tries < 1500 && !Accepts(port_); ++tries) ::nanosleep(&pause, nullptr);
  }
  ~FakeServer() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/cal/"; }

 private:
  TempFolder folder_;
  int port_;
  pid_t pid_ = -1;
};

TEST(BadServer, NonsenseAndHugeAnswersGiveAClearMessageAndChangeNothing) {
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
    const Drive a(server.Url(), "ann", "ann-secret");
    a.WriteNotes(2026, "[1703]\r\n\tDentist\r\n");
    EXPECT_EQ(a.Sync(), 1) << row.name;
    EXPECT_NE(a.Errors().find(row.message), std::string::npos) << row.name << ": " << a.Errors();
    EXPECT_EQ(a.Notes(2026), "[1703]\r\n\tDentist\r\n") << row.name;
    EXPECT_TRUE(a.State().Days.empty()) << row.name;
  }
}

// The answers a server gives (also the fuzz target's seeds), read as the sync reads them.
TEST(ServerAnswers, ListingsEventsAndCalendarsAreReadFromTheirXml) {
  const auto read = [](const char* name) {
    std::ifstream in(std::string(SYNC_ANSWERS) + "/" + name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return ReadMultiStatus(QByteArray::fromStdString(bytes));
  };
  const MultiStatus listing = read("sync-collection.xml");
  ASSERT_EQ(listing.Responses.size(), 2u);
  EXPECT_EQ(listing.Responses[0].ETag, QStringLiteral("\"3c1b-17\""));
  EXPECT_EQ(listing.Responses[1].Status, 404) << "removed since the token";
  EXPECT_EQ(listing.SyncToken, QStringLiteral("http://radicale.org/ns/sync/5f2a"));

  const MultiStatus events = read("multiget.xml");
  ASSERT_EQ(events.Responses.size(), 2u);
  const CalendarEvent note = ReadCalendarEvent(events.Responses[0].CalendarData.toStdString());
  EXPECT_TRUE(note.AllDay);
  EXPECT_EQ(NoteOfEvent(note, std::nullopt), "Dentist 9:30\r\nroom 4");
  EXPECT_FALSE(ReadCalendarEvent(events.Responses[1].CalendarData.toStdString()).AllDay);

  const MultiStatus calendars = read("propfind.xml");
  ASSERT_EQ(calendars.Responses.size(), 2u);
  EXPECT_EQ(calendars.Responses[0].HomeSetHrefs, QStringList{QStringLiteral("/ann/")});
  EXPECT_TRUE(calendars.Responses[1].IsCalendar && calendars.Responses[1].TakesEvents);
  EXPECT_EQ(calendars.Responses[1].DisplayName, QStringLiteral("Almaquin notes"));
  EXPECT_THROW(ReadMultiStatus("<multistatus xmlns=\"DAV:\"><response>"), SyncError);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
