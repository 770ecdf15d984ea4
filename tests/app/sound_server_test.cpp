// The click of a navigation button on a real sound server: the test starts its own
// PulseAudio server with a null sink, records the sink's monitor and checks that the
// tool-bar sound reaches it, played by the program's own player and back end.
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <cstdint>
#include <cstring>

#include "form_fixture.h"

class SoundServerTest : public QObject {
  Q_OBJECT

  TempFolder server_;
  QString address_;
  QProcess daemon_, recorder_;
  QByteArray recorded_;

  QProcessEnvironment ServerEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(server_.File("home"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), home + "/runtime");
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), home + "/state");
    environment.insert(QStringLiteral("PULSE_SERVER"), address_);
    return environment;
  }

  // The output of a command line of the server's tools; empty when it fails.
  QString Ask(const QStringList& arguments) const {
    QProcess tool;
    tool.setProcessEnvironment(ServerEnvironment());
    tool.start(QStringLiteral("pactl"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0) return {};
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
  }

  // The loudest of the 16-bit samples recorded so far.
  int Loudest() {
    recorded_ += recorder_.readAllStandardOutput();
    int loudest = 0;
    for (qsizetype i = 0; i + 1 < recorded_.size(); i += 2) {
      std::int16_t sample;
      std::memcpy(&sample, recorded_.constData() + i, 2);
      loudest = std::max(loudest, std::abs(int(sample)));
    }
    return loudest;
  }

 private slots:
  void initTestCase() {
    for (const char* tool : {"pulseaudio", "pactl", "parec"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        QSKIP("PulseAudio is not installed (./almaquin.sh test installs it)");
    std::filesystem::create_directories(server_.File("home"));
    const QString socket = QString::fromStdString(server_.File("native"));
    address_ = "unix:" + socket;
    daemon_.setProcessEnvironment(ServerEnvironment());
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.start(QStringLiteral("pulseaudio"),
                  {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                   "--use-pid-file=no", "--log-level=error", "-L",
                   "module-native-protocol-unix auth-anonymous=1 socket=" + socket, "-L",
                   "module-null-sink sink_name=almaquin_test"});
    QVERIFY(daemon_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!Ask({"info"}).isEmpty(), 30000);

    // The recorder asks for short fragments: with long ones the null sink's monitor drops
    // the start of a sound as short as a click.
    recorder_.setProcessEnvironment(ServerEnvironment());
    recorder_.start(QStringLiteral("parec"),
                    {"--device=almaquin_test.monitor", "--raw", "--format=s16le", "--rate=22050",
                     "--channels=1", "--latency-msec=10"});
    QVERIFY(recorder_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!Ask({"list", "short", "source-outputs"}).trimmed().isEmpty(),
                             30000);
    // The program's player finds the server as any client does.
    qputenv("PULSE_SERVER", address_.toLocal8Bit());
  }

  void cleanupTestCase() {
    for (QProcess* process : {&recorder_, &daemon_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(10000)) process->kill();
      process->waitForFinished(10000);
    }
    qunsetenv("PULSE_SERVER");
  }

  void theNavigationClickReachesTheSink() {
    FormFixture fx;
    std::string line = "TBarSnd=";
    line.append(ALMAQUIN_DIST_DIR).append("/tbar.wav");
    fx.folder.Write("Almaquin.ini", FormFixture::CrLf({line.c_str()}));
    const std::unique_ptr<SoundPlayer> player = CreateSystemSoundPlayer();
    FormEnvironment environment = fx.Environment(QDate(2026, 12, 17));
    environment.Player = player.get();
    TForm1 form(std::move(environment));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // The sink is silent until the click.
    QTRY_VERIFY_WITH_TIMEOUT(recorded_.size() + recorder_.bytesAvailable() > 22050, 30000);
    QCOMPARE(Loudest(), 0);
    form.ToolButton5->click();
    QTRY_VERIFY_WITH_TIMEOUT(Loudest() > 1000, 30000);
  }
};

QTEST_MAIN(SoundServerTest)
#include "sound_server_test.moc"
