#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <fstream>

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

bool MultimediaLoaded() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("libQt6Multimedia") != std::string::npos) return true;
  return false;
}

}  // namespace

class SoundPlayerTests : public QObject {
  Q_OBJECT
 private slots:
  // First of the tests: nothing before it has played.
  void BackEndLoadsAtTheFirstSoundOnly() {
    TempFolder folder;
    folder.Write("good.wav", TinyWave());
    QStringList handedOver;
    auto player = CreateSystemSoundPlayer({}, [&](const QString& path) { handedOver << path; });
    player->OutputDeviceCount();
    QVERIFY(!MultimediaLoaded());
    player->PlayAsync(folder.File("good.wav"));
    QTRY_COMPARE(handedOver.size(), 1);
    QVERIFY(MultimediaLoaded());
  }

  // What is requested while the back end loads waits for it: the latest playable request
  // plays once it is ready, as it would have cut short the ones before; an unplayable
  // one beeps at once and drops what waits. Once ready, a request plays at once.
  void RequestsWaitForTheBackEnd_data() {
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("played");
    QTest::addColumn<int>("beeps");
    QTest::newRow("one request") << QStringList{"a.wav"} << QStringList{"a.wav"} << 0;
    QTest::newRow("the latest of two")
        << QStringList{"a.wav", "b.wav"} << QStringList{"b.wav"} << 0;
    QTest::newRow("an unplayable one after it")
        << QStringList{"a.wav", "missing.wav"} << QStringList{} << 1;
    QTest::newRow("a playable one after an unplayable one")
        << QStringList{"missing.wav", "b.wav"} << QStringList{"b.wav"} << 1;
  }
  void RequestsWaitForTheBackEnd() {
    QFETCH(QStringList, requests);
    QFETCH(QStringList, played);
    QFETCH(int, beeps);
    TempFolder folder;
    folder.Write("a.wav", TinyWave());
    folder.Write("b.wav", TinyWave());
    int beeped = 0;
    QStringList handedOver;
    auto player = CreateSystemSoundPlayer(
        [&] { ++beeped; }, [&](const QString& path) { handedOver << QFileInfo(path).fileName(); });
    for (const QString& name : requests) player->PlayAsync(folder.File(name.toStdString()));
    QCOMPARE(handedOver, QStringList());  // nothing plays before the back end is ready
    QTRY_COMPARE(handedOver, played);
    // Queued after what waited; then, with the back end ready, a request plays at once.
    player->PlayAsync(folder.File("a.wav"));
    QTRY_COMPARE(handedOver, played + QStringList{"a.wav"});
    player->PlayAsync(folder.File("b.wav"));
    const QStringList all = played + QStringList{"a.wav", "b.wav"};
    QCOMPARE(handedOver, all);
    QCOMPARE(beeped, beeps);
  }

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
    auto player = CreateSystemSoundPlayer([&beeps] { ++beeps; }, {});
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
    QStringList handedOver;
    auto player = CreateSystemSoundPlayer([&beeps] { ++beeps; },
                                          [&](const QString& path) { handedOver << path; });
    player->PlayAsync(name);  // only in the working folder: not found
    QCOMPARE(beeps, 1);

    const QString inProgramFolder =
        QCoreApplication::applicationDirPath() + '/' + QString::fromStdString(name);
    QFile file(inProgramFolder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(TinyWave()));
    file.close();
    player->PlayAsync(name);
    QTRY_COMPARE(handedOver, QStringList{inProgramFolder});
    QCOMPARE(beeps, 1);
    player.reset();
    QFile::remove(inProgramFolder);
    QDir::setCurrent(saved);
  }
};

QTEST_MAIN(SoundPlayerTests)
#include "sound_player_tests.moc"
