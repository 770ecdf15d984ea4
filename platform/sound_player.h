// Sounds: the system's audio outputs and an asynchronous player of WAV files.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QString;

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Number of audio output devices the system reports; cheap, no audio back-end start.
  virtual int OutputDeviceCount() = 0;
  // Starts playing the WAV file and returns at once; a file that cannot be played gives
  // the system's beep. A relative name (such as "tbar.wav") is taken from the folder of
  // the running program. A new sound cuts short the one still playing.
  virtual void PlayAsync(const std::string& fileName) = 0;
};

// The player of the running system. Its audio back end is loaded at the first PlayAsync,
// never before, and in the background: a sound requested before the back end is ready
// plays as soon as it is (only the latest one, when several wait), and the beep is given
// for it when the back end cannot be loaded. The second form takes the beep to give
// instead of the system's and is told of each file handed to the back end (tests).
std::unique_ptr<SoundPlayer> CreateSystemSoundPlayer();
std::unique_ptr<SoundPlayer> CreateSystemSoundPlayer(
    std::function<void()> beep, std::function<void(const QString&)> handedOver);

// The number of playback devices listed in the text of /proc/asound/pcm.
int PlaybackDeviceCountOf(const std::string& procAsoundPcm);
// True when the file starts as a RIFF WAVE file.
bool IsWaveFile(const std::string& path);
