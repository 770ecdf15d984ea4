/*
 * Runs the data generator ALMAQUIN_MAKE_DATA once on a fresh TempFolder in initTestCase, then
 * checks what it wrote. Each of the four sounds must be a mono 16-bit PCM wave with a plain
 * 44-byte header, a short length and a loud but unclipped peak; each of the four moon pictures
 * must load as a 32 by 32 JPEG.
 */
#include <QImage>
#include <QProcess>
#include <QTest>
#include <cstdint>

#include "sound_player.h"
#include "temp_folder.h"

namespace {

// Reads size bytes from offset at as a little-endian number, starting from the last byte: bytes 01
// 02 give 0x0201.
std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int k = size - 1; k >= 0; --k)
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + k]);
  return value;
}

}  // namespace

// The generated files of the distribution folder, made into a fresh folder.
class DataTests : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QProcess make;
    make.start(QStringLiteral(ALMAQUIN_MAKE_DATA), {QString::fromStdString(folder_.Dir())});
    // Gives the generator up to 60 seconds.
    QVERIFY(make.waitForFinished(60000));
    QCOMPARE(make.exitCode(), 0);
  }

  void SoundsArePlainPcmWaves_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"tbar.wav", "cal.wav", "note.wav", "remind.wav"}) {
      QTest::newRow(name) << name;
    }
  }
  void SoundsArePlainPcmWaves() {
    QFETCH(QString, name);
    const std::string path = folder_.File(name.toStdString());
    QVERIFY(IsWaveFile(path));
    const std::string bytes = folder_.Read(name.toStdString());
    // The fixed header puts "fmt " at 12, format at 20, channels at 22, rate at 24, bits at 34,
    // "data" at 36 and the data size at 40.
    QCOMPARE(QByteArray::fromStdString(bytes.substr(12, 4)), QByteArray("fmt "));
    QCOMPARE(Le(bytes, 20, 2), 1u);   // PCM
    QCOMPARE(Le(bytes, 22, 2), 1u);   // mono
    QCOMPARE(Le(bytes, 34, 2), 16u);  // bits a sample
    QCOMPARE(QByteArray::fromStdString(bytes.substr(36, 4)), QByteArray("data"));
    const std::uint32_t dataBytes = Le(bytes, 40, 4);
    // The file must end right after the samples, and the RIFF size at 4 counts everything after
    // its first 8 bytes.
    QCOMPARE(std::size_t(44 + dataBytes), bytes.size());
    QCOMPARE(Le(bytes, 4, 4), std::uint32_t(bytes.size() - 8));
    // Two bytes per mono sample: 8820 data bytes at 22050 samples a second last 0.2 seconds.
    const double seconds = double(dataBytes) / (2 * Le(bytes, 24, 4));
    QVERIFY(seconds > 0.02 && seconds <= 1.5);  // a click, not a tune
    int peak = 0;
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
      // Taking the value as int16_t restores its sign; -32768 becomes 32768 and fails the check
      // below.
      peak = std::max(peak, std::abs(int(static_cast<std::int16_t>(Le(bytes, at, 2)))));
    }
    QVERIFY(peak > 8000 && peak < 32767);  // audible and never clipped
  }

  void MoonPicturesAreJpegs_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"new.jpg", "fq.jpg", "full.jpg", "lq.jpg"}) {
      QTest::newRow(name) << name;
    }
  }
  void MoonPicturesAreJpegs() {
    QFETCH(QString, name);
    QImage image;
    QVERIFY(image.load(QString::fromStdString(folder_.File(name.toStdString())), "JPG"));
    QCOMPARE(image.size(), QSize(32, 32));
  }

 private:
  TempFolder folder_;
};

QTEST_GUILESS_MAIN(DataTests)
#include "data_tests.moc"
