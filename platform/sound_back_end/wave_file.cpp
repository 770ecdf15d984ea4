/*
 * Turns the bytes of a RIFF WAVE file into a WaveSound. ReadWaveSound checks the 12-byte header,
 * then walks the chunks: the "fmt " chunk goes to ReadFormat, which checks tag, bits, channels and
 * rate, and the first "data" chunk after it becomes the samples through SamplesOf. Chunks with
 * other ids are skipped. Little reads every multi-byte field, so the result is the same on any
 * host. Each failure writes a reason into problem and returns null.
 */
#include "wave_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Fields of a RIFF file are little-endian whatever the machine.
std::uint32_t Little(const std::string& bytes, std::size_t at, int size) {
  // The caller must make sure that size bytes from at exist. The bytes are taken from the highest
  // address down, so the first byte ends up lowest: 44 AC 00 00 gives 0xAC44, which is 44100.
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// These are the format tags WAVE uses for integer PCM, IEEE floats and the extensible header.
constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatFloat = 3;
constexpr std::uint16_t FormatExtensible = 0xFFFE;
constexpr int MostChannels = 32;
constexpr std::uint32_t HighestRate = 768000;

struct Format {
  std::uint16_t Tag = 0;
  int Channels = 0;
  std::uint32_t Rate = 0;
  int Bits = 0;
};

// The caller guarantees that size bytes exist at at. The tag is at offset 0, the channels at 2,
// the rate at 4 and the bits at 14; the byte rate and block align in between are not checked.
std::optional<Format> ReadFormat(const std::string& bytes, std::size_t at, std::uint32_t size,
                                 std::string* problem) {
  if (size < 16) {
    *problem = "its format chunk is too short";
    return std::nullopt;
  }
  Format format;
  format.Tag = static_cast<std::uint16_t>(Little(bytes, at, 2));
  format.Channels = static_cast<int>(Little(bytes, at + 2, 2));
  format.Rate = Little(bytes, at + 4, 4);
  format.Bits = static_cast<int>(Little(bytes, at + 14, 2));
  // The extensible header names the real format in the first two bytes of its sub-format.
  if (format.Tag == FormatExtensible) {
    if (size < 40) {
      *problem = "its extensible format chunk is too short";
      return std::nullopt;
    }
    // After this the sub-format's tag stands in for 0xFFFE, so extensible PCM or floats pass the
    // same checks as plain ones.
    format.Tag = static_cast<std::uint16_t>(Little(bytes, at + 24, 2));
  }
  // For example, PCM with 12 bits or floats with 64 bits are refused here.
  const bool pcm = format.Tag == FormatPcm && (format.Bits == 8 || format.Bits == 16 ||
                                               format.Bits == 24 || format.Bits == 32);
  const bool floats = format.Tag == FormatFloat && format.Bits == 32;
  if (!pcm && !floats) {
    *problem = "it is neither PCM of 8, 16, 24 or 32 bits nor 32-bit floats (format " +
               std::to_string(format.Tag) + ", " + std::to_string(format.Bits) + " bits)";
    return std::nullopt;
  }
  // At least one channel keeps the frame size in ReadWaveSound from being zero, and a rate of at
  // least one keeps later divisions by the rate defined.
  if (format.Channels < 1 || format.Channels > MostChannels || format.Rate < 1 ||
      format.Rate > HighestRate) {
    *problem = "it has " + std::to_string(format.Channels) + " channels at " +
               std::to_string(format.Rate) + " Hz";
    return std::nullopt;
  }
  return format;
}

// The data's samples in the machine's order, 24-bit ones widened to 32 bits.
std::string SamplesOf(const std::string& bytes, std::size_t at, std::size_t size, int bits) {
  const std::size_t width = static_cast<std::size_t>(bits / 8);
  // 8-bit samples have no byte order, and on a little-endian host 16-bit and 32-bit samples are
  // already in machine order. Only 24-bit data, or any wider data on a big-endian host, goes
  // through the loop.
  if (bits == 8 || (bits != 24 && std::endian::native == std::endian::little))
    return bytes.substr(at, size);
  // The size is already whole frames, so it divides evenly by width.
  const std::size_t count = size / width;
  const std::size_t outWidth = bits == 24 ? 4 : width;
  std::string samples(count * outWidth, '\0');
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t value = Little(bytes, at + i * width, static_cast<int>(width));
    // With bytes 00 00 80 the value is 0x800000, and the shift gives 0x80000000, the most negative
    // Int32.
    if (bits == 24) value <<= 8;  // the sign bit to the top
    if (outWidth == 2) {
      const auto narrow = static_cast<std::uint16_t>(value);
      std::memcpy(&samples[i * 2], &narrow, 2);
    } else {
      std::memcpy(&samples[i * 4], &value, 4);
    }
  }
  return samples;
}

}  // namespace

std::optional<WaveSound> ReadWaveSound(const std::string& bytes, std::string* problem) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    *problem = "it is not a RIFF WAVE file";
    return std::nullopt;
  }
  std::optional<Format> format;
  // A chunk is only read when its 8-byte id and size fit in the file.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::uint32_t size = Little(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    const std::size_t left = bytes.size() - body;
    if (id == "fmt ") {
      // The format chunk must fit whole; a data chunk may be cut short.
      if (size > left) {
        *problem = "its format chunk runs past the end of the file";
        return std::nullopt;
      }
      format = ReadFormat(bytes, body, size, problem);
      if (!format) return std::nullopt;
    } else if (id == "data") {
      if (!format) {
        *problem = "its data come before their format";
        return std::nullopt;
      }
      const std::size_t frameBytes =
          static_cast<std::size_t>(format->Channels) * (format->Bits / 8);
      std::size_t length = std::min<std::size_t>(size, left);
      // The length is trimmed to whole frames. For stereo 16-bit, frameBytes is 4, so 1003 bytes
      // left become 1000.
      length -= length % frameBytes;
      WaveSound sound;
      sound.Type = format->Tag == FormatFloat ? WaveSound::SampleType::Float
                   : format->Bits == 8        ? WaveSound::SampleType::UInt8
                   : format->Bits == 16       ? WaveSound::SampleType::Int16
                                              : WaveSound::SampleType::Int32;
      sound.Channels = format->Channels;
      sound.SampleRate = static_cast<int>(format->Rate);
      sound.Samples = SamplesOf(bytes, body, length, format->Bits);
      return sound;
    }
    // Chunks are padded to an even size.
    const std::uint64_t next = static_cast<std::uint64_t>(body) + size + (size & 1);
    // The sum is computed in 64 bits so that a size near 4 GiB cannot wrap. A chunk that ends past
    // the file stops the walk, which then reports the missing chunk.
    if (next > bytes.size()) break;
    at = static_cast<std::size_t>(next);
  }
  *problem = format ? "it has no data chunk" : "it has no format chunk";
  return std::nullopt;
}
