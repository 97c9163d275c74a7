/*
 * Turns the bytes of a RIFF WAVE file into mono samples with their rate, or into a fault that says
 * why it cannot. DecodeWavFile walks the chunks in file order, keeps the format when it meets one
 * and hands the first data chunk to Samples, whose result ends the walk. Samples checks the format
 * before it computes with it, so an unplayable format is reported only once sound data turns up.
 */
#include "device/sound/wav_file.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pelmo {
namespace {

constexpr size_t kRiffHeaderBytes = 12;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kFormatBytes = 16;
constexpr uint32_t kFormatPcm = 0x0001;
// WAVE_FORMAT_EXTENSIBLE: the real format is the first two bytes of the sub-format GUID.
constexpr uint32_t kFormatExtensible = 0xFFFE;
constexpr size_t kExtensibleFormatBytes = 40;
constexpr size_t kSubFormatAt = 24;
// Writers that stream (a synthesiser writing to a pipe) put a length like this in the header
// and never come back to correct it.
constexpr uint32_t kStreamingLength = 0x7FFFF000;
constexpr int kMaxChannels = 8;

struct WaveFormat {
  uint32_t tag;
  int channels;
  uint32_t rate_hz;
  int bits;
};

// The chunk must hold at least kFormatBytes, since the last field read ends at byte 16;
// DecodeWavFile checks that first. An extensible chunk too short for its sub-format keeps the tag
// 0xFFFE, which Samples then refuses.
WaveFormat ReadFormat(std::string_view chunk) {
  WaveFormat format{LittleEndian(chunk, 0, 2), static_cast<int>(LittleEndian(chunk, 2, 2)),
                    LittleEndian(chunk, 4, 4), static_cast<int>(LittleEndian(chunk, 14, 2))};
  if (format.tag == kFormatExtensible && chunk.size() >= kExtensibleFormatBytes) {
    format.tag = LittleEndian(chunk, kSubFormatAt, 2);
  }
  return format;
}

SoundDecode Samples(const WaveFormat& format, std::string_view data) {
  if (format.tag != kFormatPcm) {
    return DecodeFault{"compressed sound (format tag " + std::to_string(format.tag) +
                       ") is not played (only PCM)"};
  }
  if (format.bits != 8 && format.bits != 16) {
    return DecodeFault{std::to_string(format.bits) +
                       "-bit samples are not played (only 8-bit and 16-bit PCM)"};
  }
  if (format.channels < 1 || format.channels > kMaxChannels) {
    return DecodeFault{"sound of " + std::to_string(format.channels) + " channels"};
  }
  // Compared while still unsigned, so a rate beyond the int range is refused before the cast
  // below.
  if (format.rate_hz < kMinSoundRateHz || format.rate_hz > kMaxSoundRateHz) {
    return DecodeFault{"a sample rate of " + std::to_string(format.rate_hz) + " Hz"};
  }
  const int rate_hz = static_cast<int>(format.rate_hz);
  const SampleFormat sample = format.bits == 8 ? SampleFormat::kUnsigned8 : SampleFormat::kSigned16;
  // Only whole frames count: 10 bytes of 16-bit stereo make 10 / (2 * 2) = 2 frames. The channel
  // check above keeps the divisor from being zero.
  const size_t frames = data.size() / (BytesPerSample(sample) * format.channels);
  if (frames > MaxSoundSamples(rate_hz)) {
    return DecodeFault{"the sound lasts more than " + std::to_string(kMaxSoundSeconds) +
                       " seconds"};
  }
  return DecodedSound{MonoSamples(data, sample, format.channels), rate_hz};
}

}  // namespace

SoundDecode DecodeWavFile(std::string_view bytes) {
  if (bytes.size() < kRiffHeaderBytes || bytes.substr(0, 4) != "RIFF" ||
      bytes.substr(8, 4) != "WAVE") {
    return DecodeFault{"not a WAV file (no RIFF WAVE header)"};
  }
  std::optional<WaveFormat> format;
  size_t at = kRiffHeaderBytes;
  while (bytes.size() - at >= kChunkHeaderBytes) {
    const std::string_view id = bytes.substr(at, 4);
    const uint32_t length = LittleEndian(bytes, at + 4, 4);
    const size_t body_at = at + kChunkHeaderBytes;
    const size_t room = bytes.size() - body_at;
    if (id == "data") {
      if (!format) return DecodeFault{"the sound data comes before its format"};
      // With 1000 bytes left, a length of 4000 means a truncated file, but 0xFFFFFFFF is not below
      // kStreamingLength and passes; substr then stops at the end of the file.
      if (length > room && length < kStreamingLength) {
        return DecodeFault{"truncated: the sound data should be " + std::to_string(length) +
                           " bytes, the file holds " + std::to_string(room)};
      }
      return Samples(*format, bytes.substr(body_at, length));
    }
    if (length > room) {
      return DecodeFault{"truncated: the \"" + std::string(id) + "\" chunk at byte " +
                         std::to_string(at) + " is cut short"};
    }
    if (id == "fmt ") {
      if (length < kFormatBytes) return DecodeFault{"the format chunk is too short"};
      format = ReadFormat(bytes.substr(body_at, length));
    }
    // Chunks are padded to an even length.
    at = body_at + length + (length & 1);
    // An odd-sized last chunk without its pad byte puts at one past the end, where the unsigned
    // subtraction in the loop condition would wrap.
    if (at > bytes.size()) break;
  }
  return DecodeFault{"truncated: the file ends before its sound data"};
}

}  // namespace pelmo
