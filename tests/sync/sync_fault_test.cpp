// The sync through faults that a proxy of the tests' own plants between a drive and a
// real server (Radicale, and Xandikos where the server's kind matters): a connection cut
// in the middle of an answer, a server that stalls, 5xx answers, a web page where a
// calendar server's answer was due, a redirect to another server. "Almaquin.exe --sync"
// runs as a real process. Every fault ends in a clear reason and exit status 1, no day is
// left behind without one, and the next sync completes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <memory>
#include <string>

#include "note_event.h"
#include "sync_clients.h"

namespace {

std::string OnServer(Phone& phone, const std::string& name) {
  const std::map<std::string, RemoteData> events = phone.Events();
  const auto event = events.find(name);
  return event == events.end()
             ? std::string("(none)")
             : NoteOfEvent(ReadCalendarEvent(event->second.CalendarData), std::nullopt);
}

struct Fault {
  const char* name;
  std::string before;                 // the notes synced without a fault first ("" for none)
  std::string after;                  // the notes at the sync with the fault
  std::string rules;                  // fault_proxy.py's rules for that sync
  std::string timeout;                // the drive's timeout in seconds, "" for its own
  std::vector<std::string> messages;  // what its stderr says
  std::string unsent;                 // the event whose change did not get through
  std::string unsentThere;            // its note on the server after the fault
};

// Each fault at a write or a listing: the sync says why and names what waits, the
// notes stay as they are, the server keeps what it had; the next sync sends the change.
TEST(Faults, EachEndsInAClearReasonAndTheNextSyncCompletes) {
  const std::string put500 =
      R"([{"method": "PUT", "action": "status", "status": 500, "type": "text/plain", "body": "oops"}])";
  const Fault faults[] = {
      {"500 to every write",
       "",
       "[1703]\r\n\tDentist\r\n",
       put500,
       "",
       {"not sent to the server: 17 March 2026", "answered 500 (text/plain) to PUT"},
       "almaquin-note-20260317.ics",
       "(none)"},
      {"507 to every write",
       "[1703]\r\n\tDentist\r\n",
       "[1703]\r\n\tDentist 9:30\r\n",
       R"([{"method": "PUT", "action": "status", "status": 507, "type": "text/plain"}])",
       "",
       {"17 March 2026", "answered 507 (text/plain)"},
       "almaquin-note-20260317.ics",
       "Dentist"},
      {"a login page with 200 to a write",
       "[1703]\r\n\tDentist\r\n",
       "[1703]\r\n\tDentist 9:30\r\n",
       R"([{"method": "PUT", "action": "status", "status": 200, "type": "text/html", "body": "<html>Log in</html>"}])",
       "",
       {"17 March 2026", "answered 200 (text/html) to PUT"},
       "almaquin-note-20260317.ics",
       "Dentist"},
      {"a login page with 200 to a delete",
       "[1703]\r\n\tDentist\r\n[1803]\r\n\tLunch\r\n",
       "[1803]\r\n\tLunch\r\n",
       R"([{"method": "DELETE", "action": "status", "status": 200, "type": "text/html", "body": "<html>Log in</html>"}])",
       "",
       {"17 March 2026", "answered 200 (text/html) to DELETE"},
       "almaquin-note-20260317.ics",
       "Dentist"},
      {"a multistatus as a web page",
       "[1703]\r\n\tDentist\r\n",
       "[1703]\r\n\tDentist 9:30\r\n",
       R"([{"method": "REPORT", "action": "status", "status": 207, "type": "text/html", "body": "<html>Log in</html>"}])",
       "",
       {"answered 207 (text/html) to REPORT"},
       "almaquin-note-20260317.ics",
       "Dentist"},
      {"a listing cut off in the middle",
       "[1703]\r\n\tDentist\r\n",
       "[1703]\r\n\tDentist 9:30\r\n",
       R"([{"method": "REPORT", "action": "drop"}])",
       "",
       {"broke off"},
       "almaquin-note-20260317.ics",
       "Dentist"},
      {"a server that stalls",
       "[1703]\r\n\tDentist\r\n",
       "[1703]\r\n\tDentist 9:30\r\n",
       R"([{"method": "REPORT", "action": "stall"}])",
       "1",
       {"did not answer within 1 s"},
       "almaquin-note-20260317.ics",
       "Dentist"},
  };
  std::map<std::string, std::string> users;
  for (int i = 0; i < static_cast<int>(std::size(faults)); ++i)
    users["user" + std::to_string(i)] = "secret" + std::to_string(i);
  RadicaleServer server(users);
  FaultProxy proxy(server.Port());
  int i = 0;
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    const std::string user = "user" + std::to_string(i), password = "secret" + std::to_string(i);
    ++i;
    Drive a(proxy.Url("/" + user + "/"), user, password);
    proxy.Rules("[]");
    if (!fault.before.empty()) {
      a.WriteNotes(2026, fault.before);
      ASSERT_EQ(a.Sync(), 0) << a.Errors();
    } else {
      ASSERT_EQ(a.Sync(), 0) << a.Errors();  // finds or makes the calendar
    }
    Phone phone(a.State().Collection, user, password);
    a.WriteNotes(2026, fault.after);
    proxy.Rules(fault.rules);
    a.SetTimeout(fault.timeout);
    EXPECT_EQ(a.Sync(), 1) << a.Errors();
    for (const std::string& message : fault.messages)
      EXPECT_NE(a.Errors().find(message), std::string::npos) << message << " in " << a.Errors();
    EXPECT_EQ(a.Errors().find(password), std::string::npos);
    EXPECT_EQ(a.Notes(2026), fault.after);
    EXPECT_GT(a.Waiting(), 0) << "the change waits";

    proxy.Rules("[]");
    a.SetTimeout("");
    EXPECT_EQ(OnServer(phone, fault.unsent), fault.unsentThere) << "the server kept its own";
    ASSERT_EQ(a.Sync(), 0) << a.Errors();
    EXPECT_EQ(a.Notes(2026), fault.after);
    EXPECT_EQ(a.Waiting(), 0);
    const Drive b(server.Url(user), user, password);
    ASSERT_EQ(b.Sync(), 0) << b.Errors();
    EXPECT_EQ(b.Notes(2026), fault.after) << "the change reached the server";
  }
}

// A failure that passes: the next round of the same sync sends the day. A write whose
// answer was cut off may have been done: the next sync finds it so, and nothing doubles.
TEST(Faults, AWriteRefusedOnceIsSentInTheSameSync) {
  RadicaleServer server(std::map<std::string, std::string>{{"kay", "kay-secret"}});
  FaultProxy proxy(server.Port());
  const Drive a(proxy.Url("/kay/"), "kay", "kay-secret");
  a.WriteNotes(2026, "[1703]\r\n\tDentist\r\n[1803]\r\n\tLunch\r\n");
  proxy.Rules(R"([{"method": "PUT", "action": "status", "status": 503, "times": 1}])");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  EXPECT_EQ(a.Waiting(), 0);

  a.WriteNotes(2026, "[1703]\r\n\tDentist 9:30\r\n[1803]\r\n\tLunch\r\n");
  proxy.Rules(R"([{"method": "PUT", "action": "drop"}])");
  EXPECT_EQ(a.Sync(), 1);
  EXPECT_NE(a.Errors().find("broke off"), std::string::npos) << a.Errors();
  proxy.Rules("[]");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  Phone phone(a.State().Collection, "kay", "kay-secret");
  EXPECT_EQ(phone.Events().size(), 2u);
  EXPECT_EQ(OnServer(phone, "almaquin-note-20260317.ics"), "Dentist 9:30");
}

// The password goes to the server Url= names and nowhere else: a redirect to another
// server is refused naming both, and that server gets nothing, least of all the password.
TEST(Credentials, ARedirectToAnotherServerIsRefusedAndGetsNoPassword) {
  RadicaleServer server(std::map<std::string, std::string>{{"lee", "lee-secret"}});
  FaultProxy proxy(server.Port());
  const Drive a(proxy.Url("/"), "lee", "lee-secret");
  a.WriteNotes(2026, "[1703]\r\n\tDentist\r\n");
  proxy.Rules(R"([{"method": "PROPFIND", "exact": "/", "action": "status", "status": 404},
                  {"method": "PROPFIND", "path": "/.well-known/caldav", "action": "redirect",
                   "location": ")" +
              proxy.ForeignUrl("/dav/") + R"("}])");
  EXPECT_EQ(a.Sync(), 1);
  const std::string proxyHost = proxy.Url("").substr(7),
                    foreignHost = proxy.ForeignUrl("").substr(7);
  EXPECT_NE(a.Errors().find(proxyHost), std::string::npos) << a.Errors();
  EXPECT_NE(a.Errors().find(foreignHost), std::string::npos) << a.Errors();
  EXPECT_EQ(proxy.Report(), "report foreign=0 foreign_auth=0 stalls=0");
  EXPECT_TRUE(a.State().Days.empty());
}

// Before anything is sent: a password file that is a FIFO is refused at once (never
// waited on), and an address without a scheme whose server answers plain http says so.
TEST(Credentials, APasswordFifoAndAPlainHttpServerAreRefusedClearly) {
  RadicaleServer server(std::map<std::string, std::string>{{"max", "max-secret"}});
  const Drive a(server.Url("max"), "max", "max-secret");
  a.WriteNotes(2026, "[1703]\r\n\tDentist\r\n");
  const std::string fifo = a.Folder().File("password");
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(a.Sync(), 1);
  EXPECT_NE(a.Errors().find("is not a regular file"), std::string::npos) << a.Errors();

  const std::string address = server.Url("max").substr(7);  // 127.0.0.1:port/max/
  const Drive b(address, "max", "max-secret");
  b.WriteNotes(2026, "[1703]\r\n\tDentist\r\n");
  EXPECT_EQ(b.Sync(), 1);
  EXPECT_NE(b.Errors().find("answers plain http, not https"), std::string::npos) << b.Errors();
  EXPECT_EQ(b.Errors().find("certificate"), std::string::npos) << b.Errors();
  EXPECT_TRUE(b.State().Days.empty());
}

// Taking in a phone's event and deleting it is one step: a sync killed between the day's
// write and the delete of the phone's event is finished by the next one. One day, one
// event, on both servers.
class Adoption : public ::testing::TestWithParam<const char*> {};

TEST_P(Adoption, AnInterruptedAdoptionIsFinishedByTheNextSync) {
  std::unique_ptr<RadicaleServer> radicale;
  std::unique_ptr<XandikosServer> xandikos;
  int port = 0;
  std::string path = "/ned/";
  if (std::string(GetParam()) == "Xandikos") {
    xandikos = std::make_unique<XandikosServer>();
    port = std::stoi(xandikos->Url().substr(17));
    path = "/";
  } else {
    radicale =
        std::make_unique<RadicaleServer>(std::map<std::string, std::string>{{"ned", "ned-secret"}});
    port = radicale->Port();
  }
  FaultProxy proxy(port);
  const Drive a(proxy.Url(path), "ned", "ned-secret");
  a.WriteNotes(2026, "[1703]\r\n\tDentist\r\n");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  Phone phone(a.State().Collection, "ned", "ned-secret");
  ASSERT_EQ(phone.Put("lunch.ics", AllDayEvent("phone-lunch", "20260318", "Lunch", "with Ann")),
            201);

  proxy.Rules(R"([{"method": "DELETE", "path": "lunch.ics", "action": "stall"}])");
  const pid_t sync = a.StartSync();
  const std::string stalled = proxy.WaitForStall();
  EXPECT_NE(stalled.find("DELETE"), std::string::npos) << stalled;
  ::kill(sync, SIGKILL);
  EXPECT_EQ(Drive::ExitStatus(sync), 128 + SIGKILL);
  EXPECT_EQ(phone.Events().size(), 3u) << "killed with the phone's event still there";

  proxy.Rules("[]");
  ASSERT_EQ(a.Sync(), 0) << a.Errors();
  const std::map<std::string, RemoteData> events = phone.Events();
  EXPECT_EQ(events.size(), 2u);
  EXPECT_FALSE(events.contains("lunch.ics"));
  EXPECT_EQ(OnServer(phone, "almaquin-note-20260318.ics"), "Lunch\r\nwith Ann");
  EXPECT_EQ(a.Notes(2026), "[1703]\r\n\tDentist\r\n[1803]\r\n\tLunch\r\n\twith Ann\r\n");
  const Drive b(proxy.Url(path), "ned", "ned-secret");
  ASSERT_EQ(b.Sync(), 0) << b.Errors();
  EXPECT_EQ(b.Notes(2026), a.Notes(2026));
}

INSTANTIATE_TEST_SUITE_P(Servers, Adoption, ::testing::Values("Radicale", "Xandikos"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
