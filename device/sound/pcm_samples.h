#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelmo {

// A voice file's sound as the PC's sound output takes it: signed 16-bit mono samples at one rate.
struct DecodedSound {
  std::vector<int16_t> samples;
  int rate_hz = 0;
};

// Why a voice file cannot be played, in words for the user ("truncated: ...").
struct DecodeFault {
  std::string message;
};

using SoundDecode = std::variant<DecodedSound, DecodeFault>;

// The rates a voice file may give: the Sound Blaster's own lie well inside; anything outside is
// a broken file, not a sound.
inline constexpr int kMinSoundRateHz = 1000;
inline constexpr int kMaxSoundRateHz = 192000;
// A prompt is a word or two; a file that decodes to more than this is refused, so that a small
// file with silence and repeat blocks cannot blow up into gigabytes of samples.
inline constexpr int kMaxSoundSeconds = 60;

constexpr size_t MaxSoundSamples(int rate_hz) {
  return static_cast<size_t>(rate_hz) * static_cast<size_t>(kMaxSoundSeconds);
}

// How the samples of a voice file's sound data are stored.
enum class SampleFormat { kUnsigned8, kSigned16 };

constexpr size_t BytesPerSample(SampleFormat format) {
  return format == SampleFormat::kUnsigned8 ? 1 : 2;
}

// Interleaved frames of `channels` samples (16-bit ones little-endian) as mono 16-bit samples,
// the channels of a frame averaged. A frame cut short at the end is dropped.
std::vector<int16_t> MonoSamples(std::string_view data, SampleFormat format, int channels);

// How many samples `count` samples at from_hz become at to_hz.
size_t ResampledCount(size_t count, int from_hz, int to_hz);

// The same sound at another rate, by linear interpolation between neighbouring samples.
std::vector<int16_t> Resampled(std::span<const int16_t> samples, int from_hz, int to_hz);

// Little-endian fields of a file's bytes; the caller has checked that they are there.
uint32_t LittleEndian(std::string_view bytes, size_t at, int width);

}  // namespace pelmo
