// The part of the sound player that needs the toolkit's multimedia module. It is built as
// a module of its own, carried inside the program and loaded at the first sound, so that
// neither that module nor the sound server's libraries load at every start
// (sound_player.cpp).
#pragma once

#include <QString>
#include <functional>

class SoundBackEnd {
 public:
  virtual ~SoundBackEnd() = default;
  // Stops what plays and starts the WAV file at the path; returns at once.
  virtual void Play(const QString& path) = 0;
  virtual void Stop() = 0;
};

// The module's one entry: a back end that calls `failed` (on the GUI thread) when a sound
// handed to it cannot be played after all.
using CreateSoundBackEndFunction = SoundBackEnd* (*)(std::function<void()> failed);
inline constexpr char CreateSoundBackEndName[] = "AlmaquinCreateSoundBackEnd";
