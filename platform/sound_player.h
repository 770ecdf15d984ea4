// Sounds: the system's audio outputs and an asynchronous player of WAV files.
#pragma once

#include <memory>
#include <string>

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Number of audio output devices the system reports; cheap, no audio back-end start.
  virtual int OutputDeviceCount() = 0;
  // Starts playing the WAV file and returns at once; a file that cannot be played gives
  // the system's beep.
  virtual void PlayAsync(const std::string& fileName) = 0;
};

std::unique_ptr<SoundPlayer> CreateSystemSoundPlayer();
