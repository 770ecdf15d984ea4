#include "sound_back_end.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTimer>

#include "wave_file.h"

namespace {

// A sound larger than this is not read (some ten minutes of CD sound).
constexpr qint64 LargestFile = 128 << 20;
// How long the sound server is given beyond the sound's own length to play what it was
// handed, before the stream closes. Closing a stream drops what the server has not played
// yet, so the stream stays open until then (or until the next sound cuts it short).
constexpr qint64 PlayingMarginMs = 30000;

QAudioFormat::SampleFormat SampleFormatOf(WaveSound::SampleType type) {
  switch (type) {
    case WaveSound::SampleType::UInt8:
      return QAudioFormat::UInt8;
    case WaveSound::SampleType::Int16:
      return QAudioFormat::Int16;
    case WaveSound::SampleType::Int32:
      return QAudioFormat::Int32;
    case WaveSound::SampleType::Float:
      return QAudioFormat::Float;
  }
  return QAudioFormat::Unknown;
}

// Plays through an audio output of the toolkit, fed from the sound's samples in memory.
// Once the output has taken the last sample it stays open while the server plays; only a
// new sound, the end of the program or the time the sound needs (with a margin) close it.
class AudioOutputBackEnd : public SoundBackEnd {
 public:
  explicit AudioOutputBackEnd(std::function<void()> failed) : failed_(std::move(failed)) {
    closer_.setSingleShot(true);
    QObject::connect(&closer_, &QTimer::timeout, [this] { Stop(); });
  }
  ~AudioOutputBackEnd() override { Stop(); }

  void Play(const QString& path) override {
    Stop();
    const WaveSound* sound = SoundOf(path);
    if (sound == nullptr) return Fail();
    if (sound->Samples.empty()) return;
    QAudioFormat format;
    format.setSampleFormat(SampleFormatOf(sound->Type));
    format.setChannelCount(sound->Channels);
    format.setSampleRate(sound->SampleRate);
    // No output at all plays nothing, as the system's player does; the window asks for
    // the number of outputs before it plays.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return;
    if (!device.isFormatSupported(format)) {
      qWarning("Almaquin: the audio output cannot play %s", qPrintable(path));
      return Fail();
    }
    output_ = new QAudioSink(device, format);
    // The samples live as long as the output that reads them.
    auto* samples = new QBuffer(output_);
    samples->setData(sound->Samples.data(), static_cast<qsizetype>(sound->Samples.size()));
    samples->open(QIODevice::ReadOnly);
    const qint64 lengthMs = sound->Frames() * 1000 / sound->SampleRate;
    QObject::connect(
        output_, &QAudioSink::stateChanged, output_, [this, lengthMs](QAudio::State state) {
          if (state == QAudio::IdleState && output_->error() == QAudio::NoError) {
            // All handed over; the server plays it from its own buffer.
            closer_.start(std::chrono::milliseconds(lengthMs + PlayingMarginMs));
          } else if (state == QAudio::StoppedState && output_->error() != QAudio::NoError) {
            closer_.start(0);
            Fail();
          }
        });
    // An output that cannot open stops with an error at once, which the handler above
    // reports.
    output_->start(samples);
  }

  void Stop() override {
    closer_.stop();
    if (output_ == nullptr) return;
    output_->disconnect();
    output_->stop();
    // Not deleted at once: the output may be the sender of the signal that led here.
    output_->deleteLater();
    output_ = nullptr;
  }

 private:
  // The sound of the file, read again only when the file changed; null when it cannot be
  // played (said on the standard error).
  const WaveSound* SoundOf(const QString& path) {
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    if (cached_ && path == cachedPath_ && modified == cachedModified_ && info.size() == cachedSize_)
      return &*cached_;
    cached_.reset();
    QFile file(path);
    std::string problem;
    if (!file.open(QIODevice::ReadOnly)) {
      problem = file.errorString().toStdString();
    } else if (file.size() > LargestFile) {
      problem = "it is larger than " + std::to_string(LargestFile >> 20) + " MB";
    } else {
      const QByteArray bytes = file.readAll();
      cached_ = ReadWaveSound(bytes.toStdString(), &problem);
    }
    if (!cached_) {
      qWarning("Almaquin: cannot play %s: %s", qPrintable(path), problem.c_str());
      return nullptr;
    }
    cachedPath_ = path;
    cachedModified_ = modified;
    cachedSize_ = info.size();
    return &*cached_;
  }

  // Said on the GUI thread's next turn, as a sound's failure always comes.
  void Fail() {
    QTimer::singleShot(0, &closer_, [this] { failed_(); });
  }

  std::function<void()> failed_;
  QAudioSink* output_ = nullptr;
  QTimer closer_;
  std::optional<WaveSound> cached_;
  QString cachedPath_;
  QDateTime cachedModified_;
  qint64 cachedSize_ = -1;
};

}  // namespace

extern "C" Q_DECL_EXPORT SoundBackEnd* AlmaquinCreateSoundBackEnd(std::function<void()> failed) {
  return new AudioOutputBackEnd(std::move(failed));
}
