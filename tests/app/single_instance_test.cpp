// One running copy: a program started while another runs shows no window, asks the first
// to come to the front and ends with exit code 0. And what the program has loaded once its
// window is up.
#include "single_instance.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "temp_folder.h"

class SingleInstanceTest : public QObject {
  Q_OBJECT

  // The program runs from its own folder, where it keeps its files.
  TempFolder programFolder;
  std::unique_ptr<TempFolder> runtimeFolder;
  QString program;

  void Launch(QProcess& process) {
    process.setProgram(program);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    QVERIFY(process.waitForStarted());
  }

 private slots:
  void initTestCase() {
    program = QString::fromStdString(programFolder.File("Almaquin"));
    std::filesystem::copy_file(ALMAQUIN_EXE, program.toStdString());
  }

  // A runtime folder of each test's own: a copy that the user runs meanwhile holds the
  // name in the real one.
  void init() {
    runtimeFolder = std::make_unique<TempFolder>();
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtimeFolder->Dir()));
  }

  void laterCopyAsksTheFirstToComeForward() {
    SingleInstance first(QStringLiteral("YourMutexName"));
    QVERIFY(first.IsFirst());
    int raised = 0;
    connect(&first, &SingleInstance::RaiseRequested, this, [&] { ++raised; });
    QProcess later;
    Launch(later);
    QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 60000);
    QCOMPARE(later.exitStatus(), QProcess::NormalExit);
    QCOMPARE(later.exitCode(), 0);
    QCOMPARE(raised, 1);
  }

  // Once the window is up (the copy answers requests only from its event loop), nothing
  // is loaded that the window does not need: the sound back end waits for the first
  // sound, the style's pictures are drawn, the single-instance socket is the system's.
  void windowUpHasLoadedOnlyWhatItNeeds_data() {
    QTest::addColumn<QString>("library");
    QTest::newRow("sound back end") << "libQt6Multimedia";
    QTest::newRow("sound server client") << "libpulse";
    QTest::newRow("image-format plug-in") << "/imageformats/";
    QTest::newRow("network module") << "libQt6Network";
  }
  void windowUpHasLoadedOnlyWhatItNeeds() {
    QFETCH(QString, library);
    QProcess first;
    Launch(first);
    auto holdsName = [&] {
      for (const auto& entry : std::filesystem::directory_iterator(runtimeFolder->Dir()))
        if (entry.path().filename().string().ends_with(".socket")) return true;
      return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(holdsName(), 60000);
    SingleInstance later(QStringLiteral("YourMutexName"));
    QVERIFY(!later.IsFirst());
    QTRY_VERIFY_WITH_TIMEOUT(later.AskFirstCopyToRaise(), 60000);
    std::ifstream maps("/proc/" + std::to_string(first.processId()) + "/maps");
    QVERIFY(maps.good());
    QStringList found;
    for (std::string line; std::getline(maps, line);)
      if (QString::fromStdString(line).contains(library)) found << QString::fromStdString(line);
    first.kill();
    first.waitForFinished();
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
  }

  // A copy that holds the name and never answers (hung, or stopped) is no running
  // calendar to come to the front: a second start says so in a window and ends with 1.
  void aFirstCopyThatDoesNotAnswerIsReported() {
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (server.isEmpty() || xdotool.isEmpty())
      QSKIP("Xvfb and xdotool are not installed (./almaquin.sh test installs them)");
    QProcess display;
    // -displayfd: the server picks a free display and writes its number once it is ready.
    display.start(server, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"});
    QVERIFY(display.waitForStarted(60000));
    while (!display.canReadLine()) QVERIFY(display.waitForReadyRead(60000));
    const QString number = QString::fromLatin1(display.readLine()).trimmed();

    // Held here, and never answered: this test runs no event loop until the end.
    SingleInstance hung(QStringLiteral("YourMutexName"));
    QVERIFY(hung.IsFirst());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), ':' + number);
    QProcess later;
    later.setProcessEnvironment(environment);
    later.start(program, {});
    QVERIFY(later.waitForStarted(60000));
    // The message, read and closed as a user would. On a loaded machine the key may come
    // before the box takes input: it is pressed again while the copy still runs.
    for (int press = 0; press < 30 && later.state() != QProcess::NotRunning; ++press) {
      QStringList args = {"search", "--name", "^Almaquin$", "windowfocus",
                          "--sync", "key",    "Return"};
      if (press == 0) args.insert(1, QStringLiteral("--sync"));  // wait for the box to appear
      QProcess user;
      user.setProcessEnvironment(environment);
      user.start(xdotool, args);
      QVERIFY(user.waitForFinished(120000));
      later.waitForFinished(5000);
    }
    QVERIFY(later.state() == QProcess::NotRunning || later.waitForFinished(120000));
    QCOMPARE(later.exitStatus(), QProcess::NormalExit);
    QCOMPARE(later.exitCode(), 1);
    QVERIFY2(later.readAllStandardError().contains("does not answer"), "no word on stderr");
    display.kill();
    display.waitForFinished(60000);
  }

  void secondProgramEndsWhileTheFirstRuns() {
    QProcess first;
    Launch(first);
    // The first copy takes the name during its start: its files appear in the runtime folder.
    auto holdsName = [&] {
      for (const auto& entry : std::filesystem::directory_iterator(runtimeFolder->Dir()))
        if (entry.path().filename().string().starts_with("YourMutexName")) return true;
      return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(holdsName(), 60000);
    {
      // The first copy answers over its socket once it serves the name: it is up, not
      // merely started, when the second comes.
      SingleInstance asking(QStringLiteral("YourMutexName"));
      QVERIFY(!asking.IsFirst());
      QTRY_VERIFY_WITH_TIMEOUT(asking.AskFirstCopyToRaise(), 60000);
    }
    QCOMPARE(first.state(), QProcess::Running);
    QProcess second;
    Launch(second);
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 60000);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
  }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
