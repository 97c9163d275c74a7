#pragma once

#include <cstdint>
#include <span>

namespace pelmo {

// The PC's sound: one stream of mono samples that plays what is queued, in order, back to back.
// The speaker's tones and the voice prompts both go through it.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Queues signed 16-bit mono samples taken at `rate_hz` behind whatever is queued already and
  // returns at once.
  virtual void QueueSamples(std::span<const int16_t> samples, int rate_hz) = 0;
  // Seconds of queued sound not played yet.
  virtual double QueuedSeconds() const = 0;
  // Drops what is queued.
  virtual void Clear() = 0;
  // False when nothing can be heard: no audio device (the timing is kept all the same), or muted.
  virtual bool audible() const = 0;
  // The rate the output plays at: samples queued at this rate go out as they are, others are
  // converted first. Sound made here (the speaker's tones) is best made at it.
  virtual int rate_hz() const { return kDefaultRateHz; }

  // What sound hardware plays natively today, so that nothing needs converting on the way.
  static constexpr int kDefaultRateHz = 48000;
};

// No sound at all: nothing is queued.
class SilentAudio : public AudioOutput {
 public:
  void QueueSamples(std::span<const int16_t>, int) override {}
  double QueuedSeconds() const override { return 0; }
  void Clear() override {}
  bool audible() const override { return false; }
};

}  // namespace pelmo
