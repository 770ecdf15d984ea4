#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cstdint>
#include <fstream>
#include <optional>

#include "sound_player.h"
#include "temp_folder.h"
#include "wave_file.h"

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

// A WAV file of the given format fields and data; `extensible` puts the format tag into
// the sub-format of the extensible header. Little-endian, as the files are.
std::string Wave(int tag, int channels, int rate, int bits, const std::string& data,
                 bool extensible = false, const std::string& before = {}) {
  auto little = [](std::uint32_t value, int size) {
    std::string bytes;
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
  };
  const int block = channels * bits / 8;
  std::string format = little(extensible ? 0xFFFE : tag, 2) + little(channels, 2) +
                       little(rate, 4) + little(rate * block, 4) + little(block, 2) +
                       little(bits, 2);
  if (extensible)
    format += little(22, 2) + little(bits, 2) + little(0, 4) + little(tag, 2) +
              std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  std::string body = "WAVE" + before + "fmt " + little(format.size(), 4) + format + "data" +
                     little(data.size(), 4) + data;
  return "RIFF" + little(body.size(), 4) + body;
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

  // What the back end hands the sound server: the samples in whole frames, in the
  // machine's order, 24-bit ones widened to 32 bits; what it cannot play says why.
  void ReadsWaveSounds_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("type");  // -1: not playable
    QTest::addColumn<int>("channels");
    QTest::addColumn<QByteArray>("samples");
    using T = WaveSound::SampleType;
    auto row = [](const char* name, const std::string& file, int type, int channels,
                  const std::string& samples) {
      QTest::newRow(name) << QByteArray::fromStdString(file) << type << channels
                          << QByteArray::fromStdString(samples);
    };
    row("8-bit mono", Wave(1, 1, 8000, 8, "\x80\xFF"), int(T::UInt8), 1, "\x80\xFF");
    row("16-bit stereo", Wave(1, 2, 44100, 16, std::string("\x01\x00\xFF\x7F", 4)), int(T::Int16),
        2, std::string("\x01\x00\xFF\x7F", 4));
    row("24-bit widened", Wave(1, 1, 48000, 24, "\x56\x34\x92"), int(T::Int32), 1,
        std::string("\x00\x56\x34\x92", 4));
    row("32-bit floats", Wave(3, 1, 48000, 32, std::string("\x00\x00\x80\x3F", 4)), int(T::Float),
        1, std::string("\x00\x00\x80\x3F", 4));
    row("extensible 16-bit", Wave(1, 1, 22050, 16, "\x34\x12", true), int(T::Int16), 1, "\x34\x12");
    row("a chunk before the format",
        Wave(1, 1, 22050, 16, "\x34\x12", false, std::string("LIST\x03\0\0\0abc\0", 12)),
        int(T::Int16), 1, "\x34\x12");
    row("data cut short at a whole frame",
        Wave(1, 2, 22050, 16, "\x01\x02\x03\x04\x05\x06").substr(0, 44 + 5), int(T::Int16), 2,
        "\x01\x02\x03\x04");
    row("compressed (ADPCM)", Wave(2, 1, 22050, 4, "\x12"), -1, 0, "");
    row("12-bit PCM", Wave(1, 1, 22050, 12, "\x12\x34"), -1, 0, "");
    row("no channels", Wave(1, 0, 22050, 16, ""), -1, 0, "");
    row("no data chunk", Wave(1, 1, 22050, 16, "").substr(0, 36), -1, 0, "");
    row("not RIFF WAVE", "RIFX....WAVE", -1, 0, "");
  }
  void ReadsWaveSounds() {
    QFETCH(QByteArray, file);
    QFETCH(int, type);
    QFETCH(int, channels);
    QFETCH(QByteArray, samples);
    std::string problem;
    const std::optional<WaveSound> sound = ReadWaveSound(file.toStdString(), &problem);
    if (type < 0) {
      QVERIFY(!sound);
      QVERIFY(!problem.empty());
      return;
    }
    QVERIFY2(sound, problem.c_str());
    QCOMPARE(int(sound->Type), type);
    QCOMPARE(sound->Channels, channels);
    QCOMPARE(QByteArray::fromStdString(sound->Samples), samples);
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
