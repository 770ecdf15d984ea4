#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "sound_player.h"
#include "temp_folder.h"

namespace {

// The smallest playable file: RIFF WAVE, PCM, one frame of silence.
std::string TinyWave() {
  return std::string(
      "RIFF\x26\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xAC\0\0\x02\0\x10\0"
      "data\x02\0\0\0\0\0",
      46);
}

}  // namespace

class SoundPlayerTests : public QObject {
  Q_OBJECT
 private slots:
  void CountsPlaybackDevices_data() {
    QTest::addColumn<QByteArray>("pcm");
    QTest::addColumn<int>("count");
    QTest::newRow("no sound card") << QByteArray() << 0;
    QTest::newRow("one card, playback and capture")
        << QByteArray("00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1\n") << 1;
    QTest::newRow("analog, digital and HDMI outputs")
        << QByteArray(
               "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1\n"
               "00-01: ALC892 Digital : ALC892 Digital : playback 1\n"
               "01-03: HDMI 0 : HDMI 0 : playback 1\n")
        << 3;
    QTest::newRow("a microphone only")
        << QByteArray("02-00: USB Audio : USB Audio : capture 1\n") << 0;
  }
  void CountsPlaybackDevices() {
    QFETCH(QByteArray, pcm);
    QFETCH(int, count);
    QCOMPARE(PlaybackDeviceCountOf(pcm.toStdString()), count);
  }

  void RecognisesWaveFiles() {
    TempFolder folder;
    folder.Write("good.wav", TinyWave());
    folder.Write("text.wav", "this is not a sound\r\n");
    folder.Write("short.wav", "RIFF");
    QVERIFY(IsWaveFile(folder.File("good.wav")));
    QVERIFY(!IsWaveFile(folder.File("text.wav")));
    QVERIFY(!IsWaveFile(folder.File("short.wav")));
    QVERIFY(!IsWaveFile(folder.File("missing.wav")));
  }

  // What cannot be played gives the beep at once, as the system player does.
  void BeepsForWhatCannotBePlayed_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "missing.wav";
    QTest::newRow("not a WAV file") << "text.wav";
    QTest::newRow("folder") << "sub";
  }
  void BeepsForWhatCannotBePlayed() {
    QFETCH(QString, name);
    TempFolder folder;
    folder.Write("text.wav", "this is not a sound\r\n");
    QDir(QString::fromStdString(folder.Dir())).mkdir("sub");
    int beeps = 0;
    auto player = CreateSystemSoundPlayer([&beeps] { ++beeps; });
    player->PlayAsync(folder.File(name.toStdString()));
    QCOMPARE(beeps, 1);
  }

  // The setup writes bare names ("tbar.wav"): they are the program's files, whatever the
  // working folder is.
  void BareNameIsTakenFromTheProgramFolder() {
    TempFolder workingFolder;
    const std::string name =
        "almaquin-test-" + std::to_string(QCoreApplication::applicationPid()) + ".wav";
    workingFolder.Write(name, TinyWave());
    const QString saved = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(workingFolder.Dir()));
    int beeps = 0;
    auto player = CreateSystemSoundPlayer([&beeps] { ++beeps; });
    player->PlayAsync(name);  // only in the working folder: not found
    QCOMPARE(beeps, 1);

    const QString inProgramFolder =
        QCoreApplication::applicationDirPath() + '/' + QString::fromStdString(name);
    QFile file(inProgramFolder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(TinyWave()));
    file.close();
    player->PlayAsync(name);
    QCOMPARE(beeps, 1);  // found and handed to the audio back-end
    player.reset();
    QFile::remove(inProgramFolder);
    QDir::setCurrent(saved);
  }
};

QTEST_MAIN(SoundPlayerTests)
#include "sound_player_tests.moc"
