/*
 * Turns raw sound bytes into signed 16-bit mono samples and changes their rate. MonoSamples walks
 * the data frame by frame, reading each channel through SampleAt, which uses LittleEndian for
 * 16-bit samples, and averages them. Resampled sizes its output with ResampledCount, then
 * interpolates. No state is kept between calls.
 */
#include "device/sound/pcm_samples.h"

#include <algorithm>
#include <cmath>

namespace pelmo {
namespace {

// 8-bit samples are unsigned with silence at 128; moved to the signed 16-bit range.
constexpr int kUnsigned8Silence = 128;
constexpr int kUnsigned8To16Shift = 8;

int SampleAt(std::string_view data, size_t at, SampleFormat format) {
  if (format == SampleFormat::kUnsigned8) {
    // Byte 0 becomes -32768, 128 becomes 0 and 255 becomes 32512, so the result fits 16 bits.
    return (static_cast<uint8_t>(data[at]) - kUnsigned8Silence) * (1 << kUnsigned8To16Shift);
  }
  return static_cast<int16_t>(LittleEndian(data, at, 2));
}

}  // namespace

uint32_t LittleEndian(std::string_view bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    // The highest byte goes in first: bytes 0x34 0x12 give 0x12, then 0x1234.
    value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  }
  return value;
}

std::vector<int16_t> MonoSamples(std::string_view data, SampleFormat format, int channels) {
  const size_t sample_bytes = BytesPerSample(format);
  const size_t frame_bytes = sample_bytes * static_cast<size_t>(channels);
  std::vector<int16_t> out;
  // Must precede the division below: zero channels make frame_bytes 0.
  if (channels < 1) return out;
  out.reserve(data.size() / frame_bytes);
  for (size_t frame = 0; frame + frame_bytes <= data.size(); frame += frame_bytes) {
    int sum = 0;
    for (int c = 0; c < channels; ++c) {
      sum += SampleAt(data, frame + static_cast<size_t>(c) * sample_bytes, format);
    }
    out.push_back(static_cast<int16_t>(sum / channels));
  }
  return out;
}

size_t ResampledCount(size_t count, int from_hz, int to_hz) {
  if (from_hz <= 0 || to_hz <= 0) return 0;
  return static_cast<size_t>(std::llround(static_cast<double>(count) * to_hz / from_hz));
}

std::vector<int16_t> Resampled(std::span<const int16_t> samples, int from_hz, int to_hz) {
  if (from_hz == to_hz) return {samples.begin(), samples.end()};
  const size_t count = ResampledCount(samples.size(), from_hz, to_hz);
  std::vector<int16_t> out;
  out.reserve(count);
  const double step = static_cast<double>(from_hz) / to_hz;
  for (size_t i = 0; i < count; ++i) {
    const double at = static_cast<double>(i) * step;
    // Empty input would wrap here, but count is then 0 and the loop never runs.
    const size_t last = samples.size() - 1;
    const size_t before = std::min(static_cast<size_t>(at), last);
    // Past the last sample its value is held: 3 samples from 8000 to 16000 Hz make 6, and the
    // sixth, at 2.5, repeats sample 2.
    const size_t after = std::min(before + 1, last);
    const double weight = at - static_cast<double>(before);
    const double value = samples[before] * (1.0 - weight) + samples[after] * weight;
    out.push_back(static_cast<int16_t>(std::lround(value)));
  }
  return out;
}

}  // namespace pelmo
