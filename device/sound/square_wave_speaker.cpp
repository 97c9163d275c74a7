/*
 * Turns each tone request into square-wave samples and queues them on the output, after a lead of
 * silence when its queue has run dry.
 */
#include "device/sound/square_wave_speaker.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pelmo {
namespace {

size_t SamplesFor(double seconds, int rate_hz) {
  if (!(seconds > 0)) return 0;  // nor a length that is not a number
  // Capping before multiplying bounds an infinite length too.
  const double made_s = std::min(seconds, SquareWaveSpeaker::kLongestToneSeconds);
  return static_cast<size_t>(std::lround(made_s * rate_hz));
}

bool InToneRange(int hz, int rate_hz) {
  return hz >= SquareWaveSpeaker::kLowestHz && 2 * static_cast<int64_t>(hz) < rate_hz;
}

}  // namespace

void SquareWaveSpeaker::StartTone(int hz, double duration_s) {
  const int rate_hz = output_.rate_hz();
  const size_t count = SamplesFor(duration_s, rate_hz);
  if (count == 0 || rate_hz <= 0) return;
  if (output_.QueuedSeconds() <= 0) {
    phase_ = 0;
    const std::vector<int16_t> lead(SamplesFor(kLeadSeconds, rate_hz), 0);
    output_.QueueSamples(lead, rate_hz);
  }
  std::vector<int16_t> samples(count, 0);
  if (InToneRange(hz, rate_hz)) {
    for (int16_t& sample : samples) {
      // At 48000 Hz, a 1000 Hz tone gives 24 high samples (phase_ 0 to 23000), then 24 low.
      sample = 2 * phase_ < rate_hz ? kAmplitude : static_cast<int16_t>(-kAmplitude);
      phase_ += hz;
      // One subtraction suffices, as InToneRange keeps hz below half the rate; the remainder
      // carries over.
      if (phase_ >= rate_hz) phase_ -= rate_hz;
    }
  }
  output_.QueueSamples(samples, rate_hz);
}

}  // namespace pelmo
