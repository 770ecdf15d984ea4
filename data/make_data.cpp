// Makes the distributed data files that are generated rather than written by hand: the
// four sounds, the four Moon pictures of the exported page and the program's icon in the
// sizes of the desktop's icon theme (icons/<size>/Almaquin.png, which the installer puts
// into the user's icon theme).
//   almaquin_make_data <output folder>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "pictures.h"

namespace {

// The sizes the desktop asks for most (menus, panels, launchers).
constexpr int IconSizes[] = {16, 24, 32, 48, 64, 128, 256};

constexpr int kSampleRate = 22050;  // mono, 16-bit PCM
constexpr double kPeak = 0.6;       // of full scale, so no sound is harsh
constexpr double kTwoPi = 2 * std::numbers::pi;

// One struck tone: its partials decay from the moment of the strike.
struct Strike {
  double at;         // seconds from the start of the sound
  double frequency;  // of the fundamental, Hz
  double decay;      // time constant of the decay, seconds
  double loudness;
};

// Bell-like partials (ratios of a struck bar) give the chimes their colour.
struct Partial {
  double ratio;
  double weight;
};

std::vector<double> Render(double length, const std::vector<Strike>& strikes,
                           const std::vector<Partial>& partials, double noise = 0) {
  std::vector<double> samples(static_cast<std::size_t>(length * kSampleRate), 0.0);
  std::uint32_t seed = 12345u;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i) / kSampleRate;
    for (const Strike& s : strikes) {
      if (t < s.at) continue;
      const double u = t - s.at;
      const double attack = std::min(1.0, u / 0.002);  // 2 ms, no click at the onset
      const double envelope = s.loudness * attack * std::exp(-u / s.decay);
      for (const Partial& p : partials) {
        samples[i] += envelope * p.weight * std::sin(kTwoPi * s.frequency * p.ratio * u);
      }
      if (noise > 0) {
        seed = seed * 1664525u + 1013904223u;
        samples[i] += envelope * noise * ((seed >> 8) / double(1u << 23) - 1.0);
      }
    }
  }
  // Scale to the peak, and fade the last 5 ms so the sound ends without a click.
  double peak = 1e-9;
  for (const double s : samples) peak = std::max(peak, std::abs(s));
  const std::size_t fade = kSampleRate / 200;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] *= kPeak / peak;
    const std::size_t left = samples.size() - i;
    if (left < fade) samples[i] *= double(left) / fade;
  }
  return samples;
}

void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

bool WriteWave(const QString& path, const std::vector<double>& samples) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);  // size of the format chunk
  PutLe(out, 1, 2);   // PCM
  PutLe(out, 1, 2);   // mono
  PutLe(out, kSampleRate, 4);
  PutLe(out, kSampleRate * 2, 4);  // bytes a second
  PutLe(out, 2, 2);                // bytes a frame
  PutLe(out, 16, 2);               // bits a sample
  out += "data";
  PutLe(out, dataBytes, 4);
  for (const double s : samples) {
    PutLe(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767))), 2);
  }
  std::ofstream file(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file.flush());
}

bool MakeSounds(const QDir& folder) {
  const std::vector<Partial> bell = {{1.0, 1.0}, {2.0, 0.25}, {2.76, 0.18}, {5.4, 0.06}};
  const std::vector<Partial> wood = {{1.0, 1.0}, {1.58, 0.45}, {2.7, 0.15}};
  const std::vector<Partial> tick = {{1.0, 1.0}, {2.3, 0.3}};
  // tool bar: a short, dry click
  const auto tbar = Render(0.045, {{0, 1900, 0.006, 1}}, tick, 0.35);
  // month grid: a soft wooden tock
  const auto cal = Render(0.12, {{0, 720, 0.022, 1}}, wood, 0.05);
  // note saved: two notes, a fifth apart, falling gently
  const auto note = Render(0.55, {{0, 1318.5, 0.12, 1}, {0.11, 880, 0.16, 0.9}}, bell);
  // reminders: three rising notes of a major chord
  const auto remind =
      Render(1.0, {{0, 1046.5, 0.22, 1}, {0.16, 1318.5, 0.22, 0.9}, {0.32, 1568, 0.3, 0.9}}, bell);
  return WriteWave(folder.filePath("tbar.wav"), tbar) &&
         WriteWave(folder.filePath("cal.wav"), cal) &&
         WriteWave(folder.filePath("note.wav"), note) &&
         WriteWave(folder.filePath("remind.wav"), remind);
}

bool MakeMoonPictures(const QDir& folder) {
  const struct {
    int code;
    const char* name;
  } pictures[] = {{0, "new.jpg"}, {2, "fq.jpg"}, {4, "full.jpg"}, {6, "lq.jpg"}};
  for (const auto& picture : pictures) {
    if (!ExportMoonPicture(picture.code).save(folder.filePath(picture.name), "JPG", 92)) {
      return false;
    }
  }
  return true;
}

bool MakeIcons(const QDir& folder) {
  const QIcon icon = ProgramIcon();
  for (const int size : IconSizes) {
    const QString sizeFolder = QStringLiteral("icons/%1x%1").arg(size);
    if (!folder.mkpath(sizeFolder)) return false;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, image.rect());
    painter.end();
    if (!image.save(folder.filePath(sizeFolder + QStringLiteral("/Almaquin.png")), "PNG"))
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "cannot make the folder %s\n", argv[1]);
    return 1;
  }
  if (!MakeSounds(folder)) {
    std::fprintf(stderr, "cannot write the sounds into %s\n", argv[1]);
    return 1;
  }
  if (!MakeMoonPictures(folder)) {
    std::fprintf(stderr, "cannot write the Moon pictures into %s\n", argv[1]);
    return 1;
  }
  if (!MakeIcons(folder)) {
    std::fprintf(stderr, "cannot write the icons into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
