#pragma once

#include <cstdint>

#include "device/sound/audio_output.h"
#include "device/speaker.h"

namespace pelmo {

// The PC speaker on the PC's sound output: a tone is a square wave of its frequency and length,
// queued on the output, which plays it.
//
// Tones back to back: the console waits out each tone's length and then asks for the next, so the
// next request comes a little after the previous tone was due to end (the wait overshoots a
// little, and the device takes its samples a block ahead of time). A tone that starts on an idle
// output is therefore queued behind a short lead of silence: when the next request comes, the
// previous tone is still queued and the new tone's samples join straight on, the wave going on
// from the phase the last one stopped at, so there is no gap and no broken half-cycle between
// them. Only a tone that finds the output run dry (the sound really paused) starts afresh behind
// a new lead.
class SquareWaveSpeaker : public Speaker {
 public:
  explicit SquareWaveSpeaker(AudioOutput& output) : output_(output) {}
  void StartTone(int hz, double duration_s) override;
  bool audible() const override { return output_.audible(); }

  // Long enough to cover the console's late wake-up and the device's block ahead, short enough
  // that a click still follows its key at once.
  static constexpr double kLeadSeconds = 0.03;
  // A quarter of full scale: a square wave is loud for its amplitude.
  static constexpr int16_t kAmplitude = 8192;
  // The lowest tone that is made; lower ones, and those at or above half the output's rate,
  // keep their length as silence.
  static constexpr int kLowestHz = 20;
  // The program's tones last a few ticks; a longer one sounds for this long at most (the console
  // still waits its whole length), so that a stray length cannot fill the memory with samples.
  static constexpr double kLongestToneSeconds = 60;

 private:
  AudioOutput& output_;
  // Where the wave is in its cycle, in 1/rate-th parts of a cycle (0 <= phase_ < rate): counted in
  // whole numbers, so that a long tone keeps its period exactly. The first half is high.
  int64_t phase_ = 0;
};

}  // namespace pelmo
