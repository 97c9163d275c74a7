#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "device/sound/audio_output.h"

namespace pelmo {

// The PC's sound output on SDL's audio, without a window: mono signed 16-bit samples queued on
// the system's default audio device, which plays them in order and silence while none are left.
// Samples of another rate are converted to the device's first.
//
// Where no device can be opened (no sound card, no sound server), SDL's silent "dummy" driver is
// taken in its place: queued sound then drains at the rate it would play at, so whatever waits
// for it keeps its time, but nobody hears it and audible() is false. The audio driver may be
// chosen as SDL lets one (SDL_AUDIODRIVER=disk with SDL_DISKAUDIOFILE=PATH writes the device's
// raw samples to a file, at the pace of playing).
class SdlAudio : public AudioOutput {
 public:
  SdlAudio();
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Samples at a rate outside kLowestRateHz to kHighestRateHz are not played.
  void QueueSamples(std::span<const int16_t> samples, int rate_hz) override;
  // Counts only what the device has not taken yet; the block it is playing is not counted.
  double QueuedSeconds() const override;
  void Clear() override;
  bool audible() const override { return audible_; }
  int rate_hz() const override { return rate_hz_; }

  // The SDL audio driver that plays ("pulseaudio", "alsa", "disk", "dummy", ...); empty when not
  // even the silent one could be opened, and then nothing is queued at all.
  const std::string& driver() const { return driver_; }

  // The driver taken when no other opens.
  static constexpr const char* kSilentDriver = "dummy";
  // The device's blocks: 10 ms at 48 kHz, short enough for a prompt start and long enough that a
  // busy machine does not leave the device without samples. A whole number of milliseconds: SDL's
  // disk and silent drivers wait whole milliseconds a block, and would play faster than real time
  // with a block of 512 (10.7 ms played every 10 ms), so that a run of tones, each asked for when
  // the one before has had its time, would soon find the device ahead of it and leave gaps.
  static constexpr int kBlockSamples = 480;
  // The rates sound files are recorded at lie well inside these (a Creative Voice file's time
  // constant gives 3.9 kHz to 1 MHz); one outside is a broken file, not a sound.
  static constexpr int kLowestRateHz = 1000;
  static constexpr int kHighestRateHz = 1000000;

 private:
  uint32_t device_ = 0;  // SDL's device id; 0 while none is open
  int rate_hz_ = kDefaultRateHz;
  bool audible_ = false;
  std::string driver_;
};

}  // namespace pelmo
