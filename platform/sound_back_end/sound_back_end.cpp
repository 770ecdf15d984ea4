#include "sound_back_end.h"

#include <QSoundEffect>
#include <QUrl>

namespace {

class MultimediaBackEnd : public SoundBackEnd {
 public:
  explicit MultimediaBackEnd(std::function<void()> failed) : failed_(std::move(failed)) {
    QObject::connect(&effect_, &QSoundEffect::statusChanged, &effect_, [this] {
      if (effect_.status() == QSoundEffect::Error) failed_();
    });
  }

  void Play(const QString& path) override {
    effect_.stop();
    effect_.setSource(QUrl::fromLocalFile(path));
    effect_.play();
  }

  void Stop() override { effect_.stop(); }

 private:
  std::function<void()> failed_;
  QSoundEffect effect_;
};

}  // namespace

extern "C" Q_DECL_EXPORT SoundBackEnd* AlmaquinCreateSoundBackEnd(std::function<void()> failed) {
  return new MultimediaBackEnd(std::move(failed));
}
