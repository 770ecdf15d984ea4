#include "sound_player.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ansi_text.h"

namespace {

std::string ReadSmallFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), {}};
}

// A sound server reached through a socket counts as one output even where the kernel
// lists no card (containers, remote sessions).
bool SoundServerReachable() {
  if (const char* server = std::getenv("PULSE_SERVER"); server != nullptr && *server != '\0') {
    return true;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  const QString folder = QFile::decodeName(runtime);
  return QFileInfo::exists(folder + "/pulse/native") || QFileInfo::exists(folder + "/pipewire-0");
}

QString ProgramFolder() {
  if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath();
  return QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
}

class SystemSoundPlayer : public SoundPlayer {
 public:
  explicit SystemSoundPlayer(std::function<void()> beep) : beep_(std::move(beep)) {
    if (!beep_) beep_ = [] { QApplication::beep(); };
  }

  int OutputDeviceCount() override {
    const int cards = PlaybackDeviceCountOf(ReadSmallFile("/proc/asound/pcm"));
    if (cards > 0) return cards;
    return SoundServerReachable() ? 1 : 0;
  }

  void PlayAsync(const std::string& fileName) override {
    QString path = TextOfBytes(fileName);
    if (QDir::isRelativePath(path)) path = ProgramFolder() + '/' + path;
    if (!IsWaveFile(QFile::encodeName(path).toStdString())) {
      Stop();
      beep_();
      return;
    }
    Effect().setSource(QUrl::fromLocalFile(path));
    effect_->play();
  }

 private:
  void Stop() {
    if (effect_ != nullptr) effect_->stop();
  }

  // Made on first use: creating it loads the multimedia back-end.
  QSoundEffect& Effect() {
    if (effect_ == nullptr) {
      effect_ = std::make_unique<QSoundEffect>();
      QObject::connect(effect_.get(), &QSoundEffect::statusChanged, effect_.get(), [this] {
        if (effect_->status() == QSoundEffect::Error) beep_();
      });
    }
    effect_->stop();
    return *effect_;
  }

  std::function<void()> beep_;
  std::unique_ptr<QSoundEffect> effect_;
};

}  // namespace

std::unique_ptr<SoundPlayer> CreateSystemSoundPlayer() {
  return CreateSystemSoundPlayer({});
}

std::unique_ptr<SoundPlayer> CreateSystemSoundPlayer(std::function<void()> beep) {
  return std::make_unique<SystemSoundPlayer>(std::move(beep));
}

int PlaybackDeviceCountOf(const std::string& procAsoundPcm) {
  // Lines read "00-00: ID : name : playback 1 : capture 1".
  std::istringstream lines(procAsoundPcm);
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(": playback ") != std::string::npos) ++count;
  }
  return count;
}

bool IsWaveFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[12] = {};
  if (!in.read(header, sizeof header)) return false;
  return std::string(header, 4) == "RIFF" && std::string(header + 8, 4) == "WAVE";
}
