// The Setup wizard's window: its controls and texts, the pages behind Back and Next, the
// message when no installer library exists, and Install, Cancel and their failures.
#include "setup_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "desktop_entry.h"
#include "desktop_exec.h"
#include "file_io.h"
#include "inf_installer.h"
#include "temp_folder.h"
#include "windows_drive.h"

namespace fs = std::filesystem;

namespace {

struct BoxSeen {
  bool shown = false;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Waits for the next message box, notes what it says and presses its OK button.
std::shared_ptr<BoxSeen> AnswerNextBox() {
  // The record is shared with the timer's lambda, so it lives on after this call returns, and the
  // caller sees whatever the lambda writes into it later.
  auto seen = std::make_shared<BoxSeen>();
  // The timer has no parent and frees itself with deleteLater once a box has been answered. It
  // polls every 10 ms because a box runs its own modal event loop, and timer ticks still arrive
  // inside that loop.
  auto* timer = new QTimer;
  timer->setInterval(10);
  // Each tick looks at the active modal widget. When there is none, or it is not a QMessageBox,
  // the tick does nothing and the next tick tries again.
  QObject::connect(timer, &QTimer::timeout, [timer, seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    *seen = {true, box->windowTitle(), box->text(), box->icon()};
    // Stopping before the click means each call answers exactly one box, so a test that expects a
    // second box arms a new AnswerNextBox.
    timer->stop();
    timer->deleteLater();
    // Pressing OK ends the box's modal loop, so the code that opened the box can return to the
    // test.
    box->button(QMessageBox::Ok)->click();
  });
  timer->start();
  return seen;
}

// Returns the names directly inside folder, sorted so that comparisons do not depend on directory
// order. Subfolders appear as names and are not entered.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Each private slot is one Qt test. A slot ending in _data supplies the rows for the slot of the
// same name, and cleanup runs after every test.
class SetupFormTest : public QObject {
  Q_OBJECT

 private:
  // A Setup folder with the calendar's files, a drive, a system directory with
  // setupapi.dll, and a starter that only notes what it was asked to start.
  struct Scene {
    // Each TempFolder is a fresh folder for one test: dist plays Setup's own folder, drive the
    // drive root, and system the system directory.
    TempFolder dist, drive, system;
    // Records every call the form asked to start, in order, so tests can count whether and how
    // often Install reached the launch.
    std::vector<ProgramCall> started;
    // When this is false, the starter fills in an error text and reports failure, which drives the
    // form's could-not-be-started path.
    bool startWorks = true;
    SetupEnvironment Environment() {
      // An empty setupapi.dll is written on every call, so the form finds an installer library. A
      // test that wants none removes the file after this call and before building the form.
      system.Write("setupapi.dll", "");
      // The starter captures this, so the Scene must outlive the form that holds the environment.
      // Every test declares the Scene before the form, which destroys the form first.
      return {dist.Dir(), system.Dir(), drive.Dir(),
              [this](const ProgramCall& call, QString* error) {
                started.push_back(call);
                if (!startWorks) *error = QStringLiteral("No such file or directory");
                return startWorks;
              }};
    }
  };

  // click emits clicked synchronously, so each press's page change or install is complete before
  // the next press.
  static void Click(QPushButton* button, int times = 1) {
    for (int i = 0; i < times; ++i) button->click();
  }

 private slots:
  // Keeps a closing wizard or message box from quitting the application while later tests still
  // have to run.
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
  // Runs after every test, so the state Setup keeps outside a form, such as InstallerDll, starts
  // fresh for the next test.
  void cleanup() { ResetSetupState(); }

  // The form is never shown here, so these checks cover only what the constructor sets.
  void controlsHoldTheirTexts() {
    Scene scene;
    TForm1 form(scene.Environment());
    QCOMPARE(form.windowTitle(), QStringLiteral("Almaquin Setup Wizard"));
    QCOMPARE(form.size(), QSize(442, 373));
    QCOMPARE(form.font().family(), QStringLiteral("Arial"));
    QCOMPARE(form.font().pixelSize(), 11);
    QCOMPARE(form.PageControl1->count(), 3);
    QCOMPARE(form.Image1->geometry(), QRect(8, 0, 400, 300));
    QVERIFY(!form.Image1->pixmap().isNull());
    QCOMPARE(form.Label3->text(), QStringLiteral("   WELCOME TO ALMAQUIN SETUP   "));
    QVERIFY(form.Label3->font().bold());
    QCOMPARE(form.Label3->font().pixelSize(), 12);
    QCOMPARE(form.Label3->palette().color(QPalette::Window), QColor(Qt::red));
    QCOMPARE(form.Label3->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(form.Label1->text(),
             QStringLiteral("This program installs Almaquin and creates an icon in Start Menu. "
                            "Please read License information contained in Readme.1st before "
                            "using the software."));
    QCOMPARE(form.GroupBox1->title(), QStringLiteral("Select Your Country"));
    QCOMPARE(form.ComboBox1->count(), 2);
    QCOMPARE(form.ComboBox1->itemText(0), QStringLiteral("U.S.A."));
    QCOMPARE(form.ComboBox1->itemText(1), QStringLiteral("Other"));
    QCOMPARE(form.ComboBox1->currentIndex(), 0);
    QVERIFY(!form.ComboBox1->isEditable());
    QCOMPARE(form.Label2->text(),
             QStringLiteral("Selecting U.S.A. a base configuration file containing  United "
                            "States public holidays will be created. Otherwise select \"Other\" "
                            "and setup holidays later in Options menu of the application."));
    QCOMPARE(form.Label5->text(),
             QStringLiteral("Almaquin is able to show you fixed recurrences (like 25 December), "
                            "moveable recurrences (like first Sunday of May) and Easter related "
                            "recurrences."));
    QCOMPARE(form.GroupBox2->title(), QStringLiteral("Installation Details"));
    QCOMPARE(form.CheckBox2->text(), QStringLiteral("Run automatically at Windows Startup"));
    QVERIFY(!form.CheckBox2->isChecked());
    QCOMPARE(form.Label4->text(), QStringLiteral("Select options above and press \"Install\" "
                                                 "button to install Almaquin. "));
    QCOMPARE(form.Label6->text(),
             QStringLiteral("A menu item named \"Almaquin\" will be created in Start Menu. To "
                            "uninstall Almaquin select the item \"Almaquin\" in the section "
                            "Add/Remove of the Control Panel. "));
    QCOMPARE(form.Button1->text(), QStringLiteral("&Back"));
    QCOMPARE(form.Button3->text(), QStringLiteral("&Cancel"));
    QCOMPARE(form.Button2->geometry(), QRect(264, 320, 75, 25));
  }

  // Each row is a click sequence and the state it should end in. For example, "NNB" goes welcome,
  // country, last, then back to country: page 1, Back visible, caption &Next.
  void pagesFollowBackAndNext_data() {
    QTest::addColumn<QString>("clicks");  // N = Next, B = Back
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("backVisible");
    QTest::addColumn<QString>("nextCaption");
    QTest::newRow("welcome page at start") << "" << 0 << false << "&Next";
    QTest::newRow("country page") << "N" << 1 << true << "&Next";
    QTest::newRow("last page: Next reads Install") << "NN" << 2 << true << "&Install";
    QTest::newRow("back from the last page") << "NNB" << 1 << true << "&Next";
    QTest::newRow("back to the first hides Back") << "NNBB" << 0 << false << "&Next";
  }
  // The form is shown and exposed first because isVisible on Back can only be true inside a
  // visible window.
  void pagesFollowBackAndNext() {
    QFETCH(QString, clicks);
    Scene scene;
    TForm1 form(scene.Environment());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // 'N' presses Button2; any other character presses Button1.
    for (const QChar click : clicks) Click(click == 'N' ? form.Button2 : form.Button1);
    QTEST(form.PageControl1->currentIndex(), "page");
    QTEST(form.Button1->isVisible(), "backVisible");
    QTEST(form.Button2->text(), "nextCaption");
    QVERIFY(form.Button2->isVisible());
    // Even reaching the last page starts nothing; only the Install press itself launches the
    // installer.
    QVERIFY(scene.started.empty());
  }

  // The environment is built first, which writes setupapi.dll, and the file is then removed before
  // the form is constructed.
  void withoutAnInstallerLibrarySetupSaysSoAndEnds() {
    Scene scene;
    SetupEnvironment environment = scene.Environment();
    fs::remove(scene.system.File("setupapi.dll"));
    TForm1 form(environment);
    // The constructor has already looked for the library; the value 0 is compared as it stands,
    // against 2 when the library is present.
    QCOMPARE(InstallerDll, short(0));
    // The answerer is armed before show because the box appears once the form is shown.
    // QTRY_VERIFY spins the event loop so the timer can run.
    const auto box = AnswerNextBox();
    form.show();
    QTRY_VERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("Windows Dll not found"));
    QCOMPARE(box->text, QStringLiteral("Setup requires setupx.dll or setupapi.dll"));
    QCOMPARE(box->icon, QMessageBox::Critical);
    // After OK the form hides itself through the event loop, so this check waits rather than
    // looking once.
    QTRY_VERIFY(!form.isVisible());
    // On this path Setup writes nothing into its folder.
    QVERIFY(fs::is_empty(scene.dist.Dir()));
  }

  void installWritesBothFilesStartsTheInstallerAndEnds_data() {
    QTest::addColumn<int>("country");
    QTest::addColumn<bool>("run");
    QTest::newRow("U.S.A., run at start-up") << 0 << true;
    QTest::newRow("Other, not at start-up") << 1 << false;
  }
  // Two Next presses reach the last page, where the options are set; the third press is Install.
  void installWritesBothFilesStartsTheInstallerAndEnds() {
    QFETCH(int, country);
    QFETCH(bool, run);
    Scene scene;
    TForm1 form(scene.Environment());
    QCOMPARE(InstallerDll, short(2));
    form.show();
    Click(form.Button2, 2);
    form.ComboBox1->setCurrentIndex(country);
    form.CheckBox2->setChecked(run);
    Click(form.Button2);
    // Index 0 is U.S.A., so the first row expects BaseConfigurationLines(true) and the Other row
    // expects false.
    QCOMPARE(scene.dist.Read("Almaquin.ini"), JoinLinesCrLf(BaseConfigurationLines(country == 0)));
    // The first argument is the same value InstallerDll was just found to hold.
    QCOMPARE(scene.dist.Read("Almaquin.inf"), JoinLinesCrLf(InstallerScriptLines(2, run)));
    QCOMPARE(scene.started.size(), std::size_t(1));
    // The starter receives setupapi.dll itself plus two arguments, the second joining section,
    // flags and script path. Because the script name is appended to dist.Dir() without a
    // separator, that path must already end in one.
    QCOMPARE(scene.started[0].Program, scene.system.File("setupapi.dll"));
    QCOMPARE(scene.started[0].Arguments,
             (std::vector<std::string>{"InstallHinfSection",
                                       "DefaultInstall 132 " + scene.dist.Dir() + "Almaquin.inf"}));
    // A successful start hides the wizard at once, without waiting for the installer.
    QVERIFY(!form.isVisible());
  }

  // An Almaquin.ini already on the drive is copied into Setup's folder in place of a fresh base
  // configuration. Three presses reach Install with the default options.
  void installCarriesAnEarlierConfigurationOver() {
    Scene scene;
    fs::create_directories(scene.drive.File("progra~1/Almaquin"));
    scene.drive.Write("progra~1/Almaquin/Almaquin.ini", "Latitude=1\r\n04071=Mine\r\n");
    TForm1 form(scene.Environment());
    form.show();
    Click(form.Button2, 3);
    QCOMPARE(scene.dist.Read("Almaquin.ini"), std::string("Latitude=1\r\n04071=Mine\r\n"));
    QCOMPARE(scene.started.size(), std::size_t(1));
  }

  void aFailedInstallKeepsTheWizardOnTheLastPageAndInstallRepeats() {
    Scene scene;
    // A directory with the script's name makes writing the script fail, so Install stops before
    // anything is started.
    fs::create_directory(scene.dist.File("Almaquin.inf"));  // the script cannot be written
    TForm1 form(scene.Environment());
    form.show();
    Click(form.Button2, 2);
    // The box opens inside the Install press and its loop runs the timer, so the press returns
    // only after OK. That is why box->shown can be checked at once, without QTRY.
    auto box = AnswerNextBox();
    Click(form.Button2);
    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("Almaquin Setup"));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QVERIFY2(box->text.contains(QString::fromStdString(scene.dist.File("Almaquin.inf"))),
             qPrintable(box->text));
    QVERIFY(scene.started.empty());
    QVERIFY(form.isVisible());
    QCOMPARE(form.PageControl1->currentIndex(), 2);
    // After the failure the wizard stays on the last page with Install offered again, and Back is
    // hidden there.
    QVERIFY(!form.Button1->isVisible());
    QCOMPARE(form.Button2->text(), QStringLiteral("&Install"));

    // The installer that cannot be started is told too, and the wizard stays.
    fs::remove(scene.dist.File("Almaquin.inf"));
    // Now the script can be written but the start fails, which exercises the second error message.
    scene.startWorks = false;
    box = AnswerNextBox();
    Click(form.Button2);
    QVERIFY(box->shown);
    QVERIFY2(box->text.contains(QStringLiteral("could not be started")), qPrintable(box->text));
    QVERIFY(form.isVisible());

    scene.startWorks = true;
    Click(form.Button2);
    // The count is 2 because the failed start was recorded too, before this third press succeeded.
    QCOMPARE(scene.started.size(), std::size_t(2));
    QVERIFY(!form.isVisible());
  }

  void cancelLeavesTheFolderAsItWas_data() {
    QTest::addColumn<int>("nexts");
    QTest::newRow("on the welcome page") << 0;
    QTest::newRow("on the country page") << 1;
    QTest::newRow("on the last page") << 2;
  }
  // Cancel is pressed after 0, 1 or 2 Next presses, and each time only the existing Almaquin.exe
  // remains.
  void cancelLeavesTheFolderAsItWas() {
    QFETCH(int, nexts);
    Scene scene;
    scene.dist.Write("Almaquin.exe", "program");
    TForm1 form(scene.Environment());
    form.show();
    Click(form.Button2, nexts);
    Click(form.Button3);
    QVERIFY(!form.isVisible());
    QCOMPARE(FilesIn(scene.dist.Dir()), std::vector<std::string>{"Almaquin.exe"});
    QVERIFY(scene.started.empty());
  }

  // With a display, a failed run of the installer stays open in a message window until
  // someone reads it; without one it only reports and ends.
  void aFailedInstallerRunWaitsInAWindowWhenThereIsADisplay() {
    // user gives the installer private XDG folders. source holds only a script whose copy section
    // names full.jpg, a file source does not have, so the run must fail.
    TempFolder user, source;
    source.Write("x.inf",
                 "[Version]\r\nSignature=\"$Chicago$\"\r\n[Go]\r\nCopyFiles=F\r\n"
                 "[DestinationDirs]\r\nF=24\r\n[F]\r\nfull.jpg\r\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(user.File("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString(user.File("config")));
    // With both display variables removed, the first pass has no display. The second pass sets the
    // offscreen platform so Qt can open a window without a screen.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const QString installer = QStringLiteral(ALMAQUIN_SYSTEM_DIR "/setupapi.dll");
    const QStringList arguments{"InstallHinfSection",
                                QString::fromStdString("Go 132 " + source.File("x.inf"))};
    for (const bool display : {false, true}) {
      if (display)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
      else
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
      QProcess process;
      process.setProcessEnvironment(environment);
      process.setReadChannel(QProcess::StandardError);
      process.start(installer, arguments);
      QVERIFY(process.waitForStarted(60000));
      // The fault is told on the standard error before any window opens: a slow start is
      // never taken for an installer that ended.
      QByteArray said;
      // Reads standard error until the file name appears, or until a minute passes with no output.
      while (!said.contains("full.jpg")) {
        if (!process.waitForReadyRead(60000)) break;
        said += process.readAllStandardError();
      }
      QVERIFY2(said.contains("full.jpg"), said.constData());
      // With a display the process must still be running after 1.5 s, its message window open.
      // Without one it must end by itself with exit code 1.
      const bool ended = process.waitForFinished(display ? 1500 : 60000);
      QCOMPARE(ended, !display);
      if (display) {
        // terminate closes the waiting installer so it does not outlive the test.
        process.terminate();
        QVERIFY(process.waitForFinished(60000));
      } else {
        QCOMPARE(process.exitCode(), 1);
      }
    }
  }

  // "./almaquin.sh run" installs through Setup without questions; a copy of the
  // distribution folder in a folder with blanks and '&' installs just the same, and the
  // installed calendar's menu entry uninstalls it when that copy is long gone.
  void aCopiedDistributionInstallsWithoutQuestionsAndUninstallsWithoutIt() {
    TempFolder user, stick;
    // A path containing blanks and '&' checks how Setup quotes the paths it writes and launches.
    const QString dist = QString::fromStdString(stick.File("usb & stick/my dist"));
    fs::create_directories(stick.File("usb & stick"));
    fs::copy(ALMAQUIN_DIST_DIR, dist.toStdString(), fs::copy_options::recursive);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(user.File("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString(user.File("config")));
    // Runs a program to its end with the user's folders. A timeout or a crash yields -1, and the
    // returned text is standard output followed by standard error.
    auto run = [&](const QString& program, const QStringList& arguments) {
      QProcess process;
      process.setProcessEnvironment(environment);
      process.start(program, arguments);
      const bool ended = process.waitForFinished(60000);
      return std::pair{
          ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError())};
    };
    // "--install other" means Other and no autostart. Setup prints the installed program's path,
    // compared here after trimming.
    const auto [code, output] = run(dist + "/Setup", {"--install", "other"});
    QCOMPARE(code, 0);
    const std::string drive = user.File("data/almaquin/drive_c");
    const std::string program = drive + "/progra~1/Almaquin/Almaquin.exe";
    QCOMPARE(output.trimmed().toStdString(), program);
    QVERIFY(fs::exists(program));
    QCOMPARE(user.Read("data/almaquin/drive_c/progra~1/Almaquin/Almaquin.ini"),
             JoinLinesCrLf(BaseConfigurationLines(false)));
    QVERIFY(!fs::exists(user.File("config/autostart")));

    // Settings and notes of this installation survive the next one; the program is renewed.
    const std::string mine = "Latitude=41.9\r\n24121=Eve\r\n";
    user.Write("data/almaquin/drive_c/progra~1/Almaquin/Almaquin.ini", mine);
    user.Write("data/almaquin/drive_c/progra~1/Almaquin/Aq2026.dat", "my notes");
    // The program is overwritten with stale content to show that the next install renews it, while
    // the ini file and the notes stay.
    user.Write("data/almaquin/drive_c/progra~1/Almaquin/Almaquin.exe", "stale");
    QCOMPARE(run(dist + "/Setup", {"--install", "usa", "--autostart"}).first, 0);
    QCOMPARE(user.Read("data/almaquin/drive_c/progra~1/Almaquin/Almaquin.ini"), mine);
    QCOMPARE(user.Read("data/almaquin/drive_c/progra~1/Almaquin/Aq2026.dat"),
             std::string("my notes"));
    QCOMPARE(user.Read("data/almaquin/drive_c/progra~1/Almaquin/Almaquin.exe"),
             ReadFileBytes(std::string(ALMAQUIN_DIST_DIR) + "/Almaquin.exe", 256 << 20));
    QVERIFY(fs::exists(user.File("config/autostart/") + DesktopFileName("run", {"Almaquin"})));

    // Removing the copy shows that the uninstall needs nothing from the folder it was installed
    // from.
    fs::remove_all(stick.File("usb & stick"));
    const auto menu = ReadDesktopFile(user.File("data/applications/") +
                                      MenuEntryFileName("Almaquin", "Almaquin"));
    const auto uninstall = ArgumentsOfExec(menu.at("Desktop Action Uninstall").at("Exec"));
    QVERIFY(uninstall.has_value() && !uninstall->empty());
    QStringList arguments;
    // The command's first word becomes the program to run, and every later word becomes one
    // argument.
    for (std::size_t i = 1; i < uninstall->size(); ++i)
      arguments << QString::fromStdString((*uninstall)[i]);
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // a failure must not wait on a window
    const auto [uninstalled, said] = run(QString::fromStdString(uninstall->front()), arguments);
    QVERIFY2(uninstalled == 0, qPrintable(said));
    QVERIFY(!fs::exists(program));
    QVERIFY(!fs::exists(drive + "/progra~1/Almaquin/Almaquin.ini"));
    QVERIFY(!fs::exists(drive + "/windows/inf/Almaquin.inf"));
    QCOMPARE(user.Read("data/almaquin/drive_c/progra~1/Almaquin/Aq2026.dat"),
             std::string("my notes"));
    QVERIFY(fs::is_empty(user.File("data/applications")));
    QVERIFY(fs::is_empty(user.File("config/autostart")));
    // Each size folder under hicolor must be left with an empty apps folder.
    for (const auto& size : fs::directory_iterator(user.File("data/icons/hicolor")))
      QVERIFY(fs::is_empty(size.path() / "apps"));
    QVERIFY(user.Read("data/almaquin/drive_c/windows/registry.reg").find("Almaquin") ==
            std::string::npos);
  }

  // The whole road: the wizard starts the build's installer program, which installs into
  // the drive of a temporary user.
  void installStartsTheRealInstaller() {
    TempFolder user, dist;
    // This test changes the test process's own environment, because the form's real starter
    // launches a process that inherits it.
    struct UserFolders {  // the detached installer inherits them
      explicit UserFolders(const TempFolder& user) {
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(user.File("data")));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(user.File("config")));
        // Without a display the installer tells nothing: no window stays behind the test.
        qunsetenv("QT_QPA_PLATFORM");
      }
      // Default member initializers run before the constructor body, so platform holds
      // QT_QPA_PLATFORM from before it was unset. The XDG variables are removed here rather than
      // restored.
      ~UserFolders() {
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("QT_QPA_PLATFORM", platform);
      }
      const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    } folders(user);
    // Each file's content is its own name.
    for (const char* file :
         {"Almaquin.exe", "Almaquin.hlp", "Almaquin.cnt", "cal.wav", "note.wav", "remind.wav",
          "tbar.wav", "Readme.1st", "new.jpg", "fq.jpg", "full.jpg", "lq.jpg"})
      dist.Write(file, file);
    // Starts from the system environment, with its real starter, and replaces only the folders.
    SetupEnvironment environment = SystemSetupEnvironment();
    environment.ExeDir = dist.Dir();
    environment.SystemDir = ALMAQUIN_SYSTEM_DIR;
    // DriveRoot() is read after the XDG folders were set, so the drive lies inside user.
    environment.DriveRoot = DriveRoot().string();
    TForm1 form(environment);
    form.show();
    // Three presses: Next, Next, then Install.
    Click(form.Button2, 3);
    QVERIFY(!form.isVisible());
    const std::string log = InstallerLogOf(DriveRoot()).string();
    // The installer runs detached, so the test polls its log for up to 20 s for "  done" before
    // checking the installed files.
    QTRY_VERIFY_WITH_TIMEOUT(
        ReadFileIfExists(log, 1 << 20).value_or("").find("  done") != std::string::npos, 20000);
    QVERIFY(fs::exists(DriveRoot() / "progra~1/Almaquin/Almaquin.exe"));
    QVERIFY(fs::exists(XdgDataHome() / "applications" /
                       MenuEntryFileName("Almaquin", "Almaquin")));
  }
};

// QTEST_MAIN creates the QApplication and runs every private slot. The moc include supplies the
// Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(SetupFormTest)
#include "setup_form_test.moc"
