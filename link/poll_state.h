#pragma once

#include <string>

namespace pelmo {

// The sound option: off, beep (the start value) or voice. The numbers are the ones the program
// has always kept for it. It is known down here because the meter's tick at full scale depends
// on it.
enum class SoundMode : int { kOff = 0, kBeep = 1, kVoice = 2 };

// The meter variables of MeterRead, owned by whoever polls.
struct MeterState {
  double meter_reading = 0;
  double meter_peak = 0;
  double meter_count = 0;
  double meter_sum = 0;
  double meter_average = 0;
};

// Everything one polling loop keeps between passes: the main loop keeps its own in the session,
// a function that polls on its own keeps a private one so it does not disturb the main screen's
// average, peak and pass rhythm.
// Whether the radio transmits is no loop's own: the radio link knows it (RadioLink::transmitting).
struct PollState {
  MeterState meter;
  int flag_poll_count = 0;
  int channel_poll_count = 0;
  // main_freq_text and main_mode_text: the main VFO's frequency in MHz and its mode.
  std::string freq_text;
  std::string mode_text;
};

}  // namespace pelmo
