// The click of a navigation button on a real sound server: the test starts its own
// PulseAudio server with a null sink, records the sink's monitor and checks that the
// tool-bar sound reaches it, played by the program's own player and back end.
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>
#include <cstdint>
#include <cstring>
#include <optional>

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

  // The output of a command line of the server's tools; none when it fails.
  std::optional<QString> Run(const QStringList& arguments) const {
    QProcess tool;
    tool.setProcessEnvironment(ServerEnvironment());
    tool.start(QStringLiteral("pactl"), arguments);
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
      return std::nullopt;
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
  }
  QString Ask(const QStringList& arguments) const { return Run(arguments).value_or(QString()); }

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

  // How much of what the program's stream at the server was handed waits there unplayed,
  // in microseconds; -1 when the program has no stream there.
  qint64 ProgramStreamWaitingUsec() const {
    const QString listing = Ask({"list", "sink-inputs"});
    static const QRegularExpression input(QStringLiteral(R"(Sink Input #\d+)"));
    static const QRegularExpression waiting(QStringLiteral(R"(Buffer Latency: (\d+) usec)"));
    const QRegularExpressionMatch first = input.match(listing);
    if (!first.hasMatch()) return -1;
    const QRegularExpressionMatch buffered = waiting.match(listing, first.capturedEnd());
    return buffered.hasMatch() ? buffered.captured(1).toLongLong() : 0;
  }

  // A form whose tool-bar buttons click with the program's own player.
  struct ClickingForm {
    FormFixture fx;
    std::unique_ptr<SoundPlayer> player = CreateSystemSoundPlayer();
    std::unique_ptr<TForm1> form;
    ClickingForm() {
      std::string line = "TBarSnd=";
      line.append(ALMAQUIN_DIST_DIR).append("/tbar.wav");
      fx.folder.Write("Almaquin.ini", FormFixture::CrLf({line.c_str()}));
      FormEnvironment environment = fx.Environment(QDate(2026, 12, 17));
      environment.Player = player.get();
      form = std::make_unique<TForm1>(std::move(environment));
      form->show();
    }
  };

  // The length of the click in microseconds, from its WAV header.
  static qint64 ClickUsec() {
    QFile file(QStringLiteral(ALMAQUIN_DIST_DIR "/tbar.wav"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray bytes = file.readAll();
    const qsizetype data = bytes.indexOf("data");
    if (bytes.size() < 44 || data < 0) return 0;
    quint32 byteRate = 0, dataBytes = 0;
    std::memcpy(&byteRate, bytes.constData() + 28, 4);
    std::memcpy(&dataBytes, bytes.constData() + data + 4, 4);
    return byteRate == 0 ? 0 : qint64(dataBytes) * 1000000 / byteRate;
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
    daemon_.start(
        QStringLiteral("pulseaudio"),
        {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no",
         "--log-level=error", "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket,
         "-L", "module-null-sink sink_name=almaquin_test"});
    QVERIFY(daemon_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!Ask({"info"}).isEmpty(), 60000);

    // The recorder asks for short fragments: with long ones the null sink's monitor drops
    // the start of a sound as short as a click.
    recorder_.setProcessEnvironment(ServerEnvironment());
    recorder_.start(QStringLiteral("parec"),
                    {"--device=almaquin_test.monitor", "--raw", "--format=s16le", "--rate=22050",
                     "--channels=1", "--latency-msec=10"});
    QVERIFY(recorder_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!Ask({"list", "short", "source-outputs"}).trimmed().isEmpty(), 60000);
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
    ClickingForm clicking;
    QVERIFY(QTest::qWaitForWindowExposed(clicking.form.get()));

    // The sink is silent until the click.
    QTRY_VERIFY_WITH_TIMEOUT(recorded_.size() + recorder_.bytesAvailable() > 22050, 60000);
    QCOMPARE(Loudest(), 0);
    clicking.form->ToolButton5->click();
    QTRY_VERIFY_WITH_TIMEOUT(Loudest() > 1000, 60000);
  }

  // On a busy machine the server may take its time before it plays what it is handed. A
  // suspended sink plays nothing at all: the click is handed over whole and must wait
  // there, in a stream that stays open, until the sink runs again. Closing the stream
  // once the last sample is handed over (as a sound effect of the toolkit does) drops it.
  void aClickTheServerPlaysLateIsStillHeard() {
    ClickingForm clicking;
    QVERIFY(QTest::qWaitForWindowExposed(clicking.form.get()));
    const qint64 clickUsec = ClickUsec();
    QVERIFY(clickUsec > 0);
    QTRY_COMPARE_WITH_TIMEOUT(ProgramStreamWaitingUsec(), -1, 60000);  // none left from before
    QVERIFY(Run({"suspend-sink", "almaquin_test", "1"}));

    clicking.form->ToolButton5->click();
    // Handed over whole: the stream holds the click unplayed (the last bytes are handed
    // over a little later than the first).
    QTRY_VERIFY_WITH_TIMEOUT(ProgramStreamWaitingUsec() >= clickUsec, 60000);
    // The toolkit's own sound effect closes the stream at this point; wait for the
    // program to have run everything it had queued.
    RunQueuedEvents();
    QVERIFY2(ProgramStreamWaitingUsec() >= 0,
             "the program closed its stream before the click was played");

    // What the recorder still delivers from before is no longer looked at (it may hold
    // the end of the click of a test before).
    Loudest();
    recorded_.clear();
    QVERIFY(Run({"suspend-sink", "almaquin_test", "0"}));
    QTRY_VERIFY_WITH_TIMEOUT(Loudest() > 1000, 60000);
  }
};

QTEST_MAIN(SoundServerTest)
#include "sound_server_test.moc"
