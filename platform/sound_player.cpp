#include "sound_player.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "ansi_text.h"
#include "sound_back_end/sound_back_end.h"

// The bytes of the back-end module (sound_back_end_image.cpp).
extern "C" const char almaquin_sound_back_end_begin[];
extern "C" const char almaquin_sound_back_end_end[];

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

// Loads the back-end module from the program's own bytes, through an anonymous file in
// memory: nothing is written to disk and no file lies beside the program. Runs on a
// thread of its own; returns null and says why when the module cannot be loaded.
CreateSoundBackEndFunction LoadBackEndModule(std::string* error) {
  const int file = ::memfd_create("almaquin-sound-back-end", MFD_CLOEXEC);
  if (file < 0) {
    *error = std::string("memfd_create: ") + std::strerror(errno);
    return nullptr;
  }
  const char* bytes = almaquin_sound_back_end_begin;
  for (const char* end = almaquin_sound_back_end_end; bytes < end;) {
    const ssize_t written = ::write(file, bytes, end - bytes);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      *error = std::string("write: ") + std::strerror(errno);
      ::close(file);
      return nullptr;
    }
    bytes += written;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(file);
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ::close(file);  // the module's mapping keeps the file
  if (module == nullptr) {
    *error = ::dlerror();
    return nullptr;
  }
  auto create =
      reinterpret_cast<CreateSoundBackEndFunction>(::dlsym(module, CreateSoundBackEndName));
  if (create == nullptr) *error = ::dlerror();
  return create;
}

// Sounds are requested on the GUI thread, which never waits for the back end: the first
// request starts loading it on a thread of its own. Until it is ready, the latest request
// waits and is played as soon as it is; a later request replaces a waiting one, as it
// would cut short one that plays. A back end that cannot be loaded gives the beep.
class SystemSoundPlayer : public SoundPlayer {
 public:
  SystemSoundPlayer(std::function<void()> beep, std::function<void(const QString&)> handedOver)
      : beep_(std::move(beep)), handedOver_(std::move(handedOver)) {
    if (!beep_) beep_ = [] { QApplication::beep(); };
  }

  ~SystemSoundPlayer() override {
    if (loader_.joinable()) loader_.join();
    // The module stays loaded: the toolkit's libraries it brought cannot be unloaded.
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
      waiting_.clear();
      if (backEnd_ != nullptr) backEnd_->Stop();
      beep_();
      return;
    }
    if (backEnd_ != nullptr) {
      HandOver(path);
    } else if (loadFailed_) {
      beep_();
    } else {
      waiting_ = path;
      if (!loader_.joinable()) StartLoading();
    }
  }

 private:
  void StartLoading() {
    loader_ = std::thread([this] {
      std::string error;
      const CreateSoundBackEndFunction create = LoadBackEndModule(&error);
      QMetaObject::invokeMethod(
          &receiver_, [this, create, error] { BackEndLoaded(create, error); },
          Qt::QueuedConnection);
    });
  }

  void BackEndLoaded(CreateSoundBackEndFunction create, const std::string& error) {
    loader_.join();
    if (create != nullptr) backEnd_.reset(create(beep_));
    if (backEnd_ == nullptr) {
      loadFailed_ = true;
      qWarning("Almaquin: the sound back end cannot be loaded: %s", error.c_str());
    }
    const QString waiting = std::exchange(waiting_, QString());
    if (waiting.isEmpty()) return;
    if (backEnd_ != nullptr)
      HandOver(waiting);
    else
      beep_();
  }

  void HandOver(const QString& path) {
    backEnd_->Play(path);
    if (handedOver_) handedOver_(path);
  }

  std::function<void()> beep_;
  std::function<void(const QString&)> handedOver_;
  std::unique_ptr<SoundBackEnd> backEnd_;
  QString waiting_;  // requested before the back end was ready
  bool loadFailed_ = false;
  std::thread loader_;
  QObject receiver_;  // where the loader reports, on the GUI thread
};

}  // namespace

std::unique_ptr<SoundPlayer> CreateSystemSoundPlayer() {
  return CreateSystemSoundPlayer({}, {});
}

std::unique_ptr<SoundPlayer> CreateSystemSoundPlayer(
    std::function<void()> beep, std::function<void(const QString&)> handedOver) {
  return std::make_unique<SystemSoundPlayer>(std::move(beep), std::move(handedOver));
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
