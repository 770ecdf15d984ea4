// The samples of a WAV file in the form a sound server takes them. Standard C++ only, so
// that the reader is tested without a sound server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct WaveSound {
  // 24-bit files come as 32-bit samples: the servers take no packed 24-bit data from Qt.
  enum class SampleType { UInt8, Int16, Int32, Float };
  SampleType Type = SampleType::Int16;
  int Channels = 0;
  int SampleRate = 0;
  std::string Samples;  // whole frames, interleaved, in the machine's byte order

  int BytesPerSample() const {
    return Type == SampleType::UInt8 ? 1 : Type == SampleType::Int16 ? 2 : 4;
  }
  std::int64_t Frames() const {
    return static_cast<std::int64_t>(Samples.size()) / (BytesPerSample() * Channels);
  }
};

// The sound of a WAV file's bytes: PCM of 8, 16, 24 or 32 bits or 32-bit floats, plain or
// in the extensible header, any number of channels. A data chunk cut short by the end of
// the file gives the frames it holds. Null, with the reason in `problem`, for anything
// else (a compressed format, no format or data chunk, a chunk that overruns the file).
std::optional<WaveSound> ReadWaveSound(const std::string& bytes, std::string* problem);
