// The sync from the window, against a real Radicale server started here: a sync at
// start that leaves the window free, a saved note marked and sent, a server's change
// shown in the window, and the dialog that writes Sync.ini.
#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

#include "../sync/radicale_server.h"
#include "caldav_client.h"
#include "controls.h"
#include "form_fixture.h"
#include "note_event.h"
#include "sync_back_end.h"
#include "sync_controller.h"
#include "sync_dialog.h"
#include "sync_state.h"

// One Radicale server serves every test function, created in initTestCase and released in
// cleanupTestCase, while init and cleanup give each test function a FormFixture of its own.
class SyncFormTest : public QObject {
  Q_OBJECT

  std::unique_ptr<RadicaleServer> server;
  // A new fixture per test function, so Sync.ini, notes files and SyncState.dat written by one
  // test are never seen by the next.
  std::unique_ptr<FormFixture> fx;

  // Upper bound for every QTRY wait on network work; the QTRY macros poll and return as soon as
  // the condition holds, so the full minute is only spent when a check fails.
  static constexpr int NetworkWaitMs = 60000;

 private slots:
  void initTestCase() {
    // Two accounts: ann is the one the form syncs, and cy is used for finding calendars from the
    // server's bare address.
    server = std::make_unique<RadicaleServer>(
        std::map<std::string, std::string>{{"ann", "pw"}, {"cy", "cy-pw"}});
    // As if asked once this session: the test has no secret store.
    LoadSyncBackEnd()->SetSessionPassword(QStringLiteral("pw"));
  }
  void cleanupTestCase() { server.reset(); }
  void init() { fx = std::make_unique<FormFixture>(); }
  void cleanup() { fx.reset(); }

  void syncsAtStartSavesGoOutAndServerChangesShow() {
    // Sync.ini is CRLF-separated Key=Value lines with no password; the password the sync uses is
    // the session one set in initTestCase.
    fx->folder.Write("Sync.ini", "Url=" + server->Url("ann") + "\r\nUser=ann\r\nEnabled=1\r\n");
    // The note under [1703] is the one the form shows on its start date, 17 March 2026; the check
    // at the end of this test reads the same section back after the server's change.
    fx->folder.Write("Aq2026.dat", FormFixture::CrLf({"[1703]", "\tDentist"}));
    TForm1& form = fx->Start(QDate(2026, 3, 17));
    form.show();
    // The window is up and answers while the first sync runs.
    QVERIFY(form.Sync->Enabled());
    QTRY_COMPARE_WITH_TIMEOUT(form.Sync->StatusText(), QStringLiteral("Synced"), NetworkWaitMs);
    QVERIFY(form.SyncIndicator->isVisible());
    QCOMPARE(form.SyncIndicator->toolTip(), QStringLiteral("Synced"));
    // The state file keys days as year, month and day run together: 2026-03-17 is 20260317.
    QVERIFY(ReadSyncState(fx->folder.Dir()).Days.contains(20260317));

    // A save marks the day at once; the sync sends it.
    form.Memo2->setPlainText(QStringLiteral("Dentist at 9"));
    // Saving marks the day as waiting at once, before any network traffic, and the status text
    // counts the waiting days.
    form.SpeedButton1Click();
    QCOMPARE(ReadSyncState(fx->folder.Dir()).Waiting, std::set<DayKey>{20260317});
    QCOMPARE(form.Sync->StatusText(), QStringLiteral("1 change waiting"));
    form.Sync->SyncNow();
    QTRY_COMPARE_WITH_TIMEOUT(form.Sync->StatusText(), QStringLiteral("Synced"), NetworkWaitMs);
    const SyncState state = ReadSyncState(fx->folder.Dir());
    // The hash kept for the day is NoteHash of the text that was sent, and the waiting set is
    // emptied once the sync completes.
    QCOMPARE(state.Days.at(20260317).Hash, NoteHash("Dentist at 9"));
    QVERIFY(state.Waiting.empty());

    // Another device changes the note: the window shows it after the next sync.
    CalDavClient phone(ServerAccount{QUrl(QString::fromStdString(state.Collection)),
                                     QStringLiteral("ann"), QStringLiteral("pw"), QString()});
    // A second client standing for another device writes straight to the collection URL recorded
    // in the state file, using the event file name for the day; the test requires status 201.
    const int status =
        phone
            .Request("PUT", QUrl(QString::fromStdString(state.Collection + NoteEventFileName(20260317))),
                     QByteArray::fromStdString(NoteEventText(20260317, "Dentist at 10", 0)),
                     {{"Content-Type", "text/calendar; charset=utf-8"}})
            .Status;
    QCOMPARE(status, 201);
    // Only this sync brings the change in; the test waits for the memo to show it, then checks
    // that the notes file on disk was rewritten too.
    form.Sync->SyncNow();
    QTRY_COMPARE_WITH_TIMEOUT(form.Memo2->toPlainText(), QStringLiteral("Dentist at 10"),
                              NetworkWaitMs);
    QCOMPARE(fx->folder.Read("Aq2026.dat"), FormFixture::CrLf({"[1703]", "\tDentist at 10"}));
  }

  void withoutSyncIniNothingIsSentAndNoDotShows() {
    fx->folder.Write("Aq2026.dat", FormFixture::CrLf({"[1703]", "\tDentist"}));
    TForm1& form = fx->Start(QDate(2026, 3, 17));
    form.show();
    QVERIFY(!form.Sync->Enabled());
    QVERIFY(!form.SyncIndicator->isVisible());
    form.Memo2->setPlainText(QStringLiteral("Dentist at 9"));
    form.SpeedButton1Click();
    // Without Sync.ini a save leaves no SyncState.dat, so marking a day as waiting only happens
    // when sync is configured.
    QVERIFY(!QFile::exists(QString::fromStdString(fx->folder.File("SyncState.dat"))));
  }

  void dialogWritesSyncIniAndAsksBeforePlainHttp() {
    TForm1& form = fx->Start(QDate(2026, 3, 17));
    // The watcher answers the next modal box: it clicks No on the plain-http question, so Apply
    // with an http URL returns false and writes no Sync.ini.
    ModalWatcher watcher;
    watcher.Then([](QWidget* box) {  // "Allow plain http for this server?": no
      QCOMPARE(box->windowTitle(), QStringLiteral("Synchronise Notes"));
      qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
    });
    TSyncDlg dialog(&form, form.Sync);
    // The combo box must be at least as wide as its size hint, so a calendar's name is not cut
    // off.
    QVERIFY2(dialog.CalendarBox->sizeHint().width() <= dialog.CalendarBox->width(),
             "the calendar's choice is read whole");
    dialog.UrlEdit->setText(QStringLiteral("http://dav.example.org/ann/"));
    dialog.UserEdit->setText(QStringLiteral("ann"));
    dialog.EnabledCheck->setChecked(true);
    QVERIFY(!dialog.Apply());
    QVERIFY(!QFile::exists(QString::fromStdString(fx->folder.File("Sync.ini"))));

    // An address without a scheme raises no question and is stored exactly as typed; the unchecked
    // box is written as Enabled=0.
    dialog.UrlEdit->setText(QStringLiteral("dav.example.org/ann/"));
    dialog.EnabledCheck->setChecked(false);
    QVERIFY(dialog.Apply());
    QCOMPARE(fx->folder.Read("Sync.ini"),
             std::string("Url=dav.example.org/ann/\r\nUser=ann\r\nEnabled=0\r\n"));
    // The session password set in initTestCase must not end up in the file.
    QVERIFY(fx->folder.Read("Sync.ini").find("pw") == std::string::npos);
  }

  // The root URL carries the server's port; cy first gets a calendar at cy/work/, made with
  // MKCALENDAR.
  void findCalendarsFromTheServersAddressAndApplyTakesTheOneChosen() {
    const QString root = QStringLiteral("http://127.0.0.1:%1/").arg(server->Port());
    CalDavClient cy(ServerAccount{QUrl(root + QStringLiteral("cy/")), QStringLiteral("cy"),
                                  QStringLiteral("cy-pw"), QString()});
    // The MKCALENDAR body sets the display name Work, which is the text the dialog's calendar box
    // is expected to list.
    const QByteArray work =
        "<?xml version=\"1.0\"?><c:mkcalendar xmlns:d=\"DAV:\" "
        "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop><d:displayname>Work"
        "</d:displayname></d:prop></d:set></c:mkcalendar>";
    QCOMPARE(cy.Request("MKCALENDAR", QUrl(root + QStringLiteral("cy/work/")), work).Status, 201);

    TForm1& form = fx->Start(QDate(2026, 3, 17));
    TSyncDlg dialog(&form, form.Sync);
    dialog.UrlEdit->setText(root);  // the server only: the calendar home is found from it
    dialog.UserEdit->setText(QStringLiteral("cy"));
    dialog.PasswordEdit->setText(QStringLiteral("cy-pw"));
    // The search runs without blocking; LastLabel reports the count of calendars found, and
    // FindBtn is enabled again when the search ends.
    dialog.FindBtn->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialog.LastLabel->text(), QStringLiteral("1 calendar(s) found."),
                              NetworkWaitMs);
    QVERIFY(dialog.FindBtn->isEnabled());
    QCOMPARE(dialog.CalendarBox->currentText(), QStringLiteral("Work"));
    dialog.EnabledCheck->setChecked(true);
    // Apply stores the chosen calendar's own URL, not the root that was typed, together with the
    // user and the Enabled flag.
    QVERIFY(dialog.Apply());
    QCOMPARE(fx->folder.Read("Sync.ini"),
             "Url=" + root.toStdString() + "cy/work/\r\nUser=cy\r\nEnabled=1\r\n");

    // A wrong password is said as such, and nothing is listed.
    dialog.PasswordEdit->setText(QStringLiteral("not-cys"));
    dialog.FindBtn->click();
    // The label's wording is not known in advance, so FindBtn becoming enabled again is the sign
    // that the refused search has finished.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.FindBtn->isEnabled(), NetworkWaitMs);
    QVERIFY2(dialog.LastLabel->text().contains(QStringLiteral("refused the user name or password")),
             qPrintable(dialog.LastLabel->text()));
    // After the refused search the box must still hold exactly one entry.
    QCOMPARE(dialog.CalendarBox->count(), 1);
  }
};

// QTEST_MAIN supplies main() with an application object; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(SyncFormTest)
#include "sync_form_test.moc"
