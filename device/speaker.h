#pragma once

namespace pelmo {

// The PC speaker: square-wave tones. The console keeps each tone's duration itself (it waits,
// pumping input), so a speaker only starts the sound and returns.
class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void StartTone(int hz, double duration_s) = 0;
  // The standard short beep; a speaker may give it a sound of its own.
  virtual void StartBeep() { StartTone(kBeepHz, kBeepSeconds); }

  // False for a speaker that makes no sound at all; the console then rings the front-end's bell
  // for a beep, so that a refused key is still noticed.
  virtual bool audible() const { return true; }

  static constexpr int kBeepHz = 800;
  static constexpr double kBeepSeconds = 0.25;
};

// No sound device: tones are silent, their durations still kept by the console.
class SilentSpeaker : public Speaker {
 public:
  void StartTone(int, double) override {}
  bool audible() const override { return false; }
};

}  // namespace pelmo
