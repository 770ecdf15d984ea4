// Ending the calendar from outside writes its notes as closing the window does: a real
// program, real signals, a real display server that goes away.
#include <signal.h>

#include <QProcess>
#include <QtTest>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

const std::string NotesOf13August = "[1308]\r\n\tended in order\r\n";

// Starts the helper and waits until its note is saved in memory only (the file write
// failed under the file-size limit, which without SIGXFSZ ignored ends the helper).
bool StartHelper(QProcess& helper, const TempFolder& folder, bool unattended = false,
                 const QString& mode = {}) {
  helper.setProgram(QStringLiteral(ORDERLY_END_HELPER));
  helper.setArguments({QString::fromStdString(folder.Dir())});
  if (unattended) helper.setArguments({QString::fromStdString(folder.Dir()), "unattended"});
  if (!mode.isEmpty()) helper.setArguments({QString::fromStdString(folder.Dir()), mode});
  if (!unattended) helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  helper.start();
  if (!helper.waitForStarted(60000)) return false;
  while (!helper.canReadLine()) {
    if (!helper.waitForReadyRead(60000)) return false;
  }
  return helper.readLine().trimmed() == "saved";
}

}  // namespace

class OrderlyEndTest : public QObject {
  Q_OBJECT

 private slots:
  void signalsEndLikeClosingTheWindow_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("times");
    QTest::newRow("SIGTERM, as at shutdown") << int{SIGTERM} << 1;
    QTest::newRow("SIGINT, Ctrl+C in a terminal") << int{SIGINT} << 1;
    QTest::newRow("SIGHUP, the terminal closed") << int{SIGHUP} << 1;
    QTest::newRow("SIGTERM three times, one end") << int{SIGTERM} << 3;
  }

  void signalsEndLikeClosingTheWindow() {
    QFETCH(int, signal);
    QFETCH(int, times);
    TempFolder folder;
    QProcess helper;
    QVERIFY2(StartHelper(helper, folder), "the helper did not save its note");
    QVERIFY(!std::filesystem::exists(folder.File("Aq1999.dat")));
    for (int i = 0; i < times; ++i) ::kill(static_cast<pid_t>(helper.processId()), signal);
    QVERIFY(helper.waitForFinished(60000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(folder.Read("Aq1999.dat"), NotesOf13August);
  }

  // The final save fails and nobody is there: no box waits, the notes go to the state
  // folder, standard error says where, and the program ends.
  void aFailedEndWithoutAUserKeepsTheNotesAndEnds() {
    TempFolder folder, state;
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_STATE_HOME", QString::fromStdString(state.Dir()));
    helper.setProcessEnvironment(env);
    QVERIFY2(StartHelper(helper, folder, true), "the helper did not save its note");
    // The notes file became a folder: it can be neither read nor replaced.
    std::filesystem::create_directory(folder.File("Aq1999.dat"));
    ::kill(static_cast<pid_t>(helper.processId()), SIGTERM);
    QVERIFY2(helper.waitForFinished(60000), "the end waited on something");
    QCOMPARE(helper.exitCode(), 0);
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(state.File("almaquin")))
      kept.push_back(entry.path().string());
    QCOMPARE(kept.size(), size_t{1});
    QCOMPARE(folder.Read(kept[0]), NotesOf13August);
    const QString error = QString::fromLocal8Bit(helper.readAllStandardError());
    QVERIFY2(error.contains(QString::fromStdString(kept[0])), qPrintable(error));
    QVERIFY2(error.contains(QString::fromStdString(folder.File("Aq1999.dat"))), qPrintable(error));
  }

  // A note being typed at an end nobody asked for here is not written into the notes
  // file (nobody said save) and not lost: it goes to a recovery file.
  void anEndWithoutAUserKeepsTheNoteBeingTyped() {
    TempFolder folder, state;
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_STATE_HOME", QString::fromStdString(state.Dir()));
    helper.setProcessEnvironment(env);
    QVERIFY2(StartHelper(helper, folder, false, "typing"), "the helper did not save its note");
    ::kill(static_cast<pid_t>(helper.processId()), SIGTERM);
    QVERIFY(helper.waitForFinished(20000));
    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(folder.Read("Aq1999.dat"), NotesOf13August);
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(state.File("almaquin")))
      kept.push_back(entry.path().string());
    QCOMPARE(kept.size(), size_t{1});
    QCOMPARE(folder.Read(kept[0]), NotesOf13August + "[1408]\r\n\ttyped, not saved\r\n");
  }

  // A long export does not hold up an end: it stops without a file, and the notes are
  // written as at any end.
  void anEndDuringALongExportStopsItAndWritesTheNotes() {
    TempFolder folder;
    QProcess helper;
    helper.setProgram(QStringLiteral(ORDERLY_END_HELPER));
    helper.setArguments({QString::fromStdString(folder.Dir()), QStringLiteral("export")});
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start();
    QVERIFY(helper.waitForStarted(60000));
    QByteArray said;
    while (!said.contains("exporting")) {
      QVERIFY2(helper.waitForReadyRead(60000), said.constData());
      said += helper.readAll();
    }
    ::kill(static_cast<pid_t>(helper.processId()), SIGTERM);
    QVERIFY(helper.waitForFinished(60000));
    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(folder.Read("Aq1999.dat"), NotesOf13August);
    QVERIFY2(!std::filesystem::exists(folder.File("all.ics")), "the export ran to its end");
  }

  void aLostDisplayStillWritesTheNotes() {
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (server.isEmpty()) QSKIP("no Xvfb on this machine");
    QProcess display;
    display.setProgram(server);
    // -displayfd: the server picks a free display and writes its number.
    display.setArguments({"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    display.start();
    QVERIFY(display.waitForStarted(60000));
    while (!display.canReadLine()) QVERIFY(display.waitForReadyRead(60000));
    const QString number = QString::fromLatin1(display.readLine()).trimmed();

    TempFolder folder;
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", ":" + number);
    helper.setProcessEnvironment(env);
    QVERIFY2(StartHelper(helper, folder), "the helper did not save its note");
    display.kill();
    display.waitForFinished(60000);
    QVERIFY(helper.waitForFinished(60000));
    QCOMPARE(folder.Read("Aq1999.dat"), NotesOf13August);
  }
};

QTEST_GUILESS_MAIN(OrderlyEndTest)
#include "orderly_end_test.moc"
