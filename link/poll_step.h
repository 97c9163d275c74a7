#pragma once

#include <string>

#include "link/station.h"

namespace pelmo {

// The meter variables of MeterRead, owned by whoever polls.
struct MeterState {
  double meter_reading = 0;
  double meter_peak = 0;
  double meter_count = 0;
  double meter_sum = 0;
  double meter_average = 0;
};

// Everything one polling loop keeps between passes: the main loop passes the shared state, a
// function that polls on its own keeps a private one so it does not disturb the main screen's
// average, peak and pass rhythm.
struct PollState {
  int tx_state = 0;
  MeterState meter;
  int flag_poll_count = 0;
  int channel_poll_count = 0;
  std::string freq_text;
  std::string mode_text;
};

// Asks the meter, keeps average and peak, writes the time and the three meter texts.
void MeterRead(Station& station, int tx_state, int sound_mode, MeterState& meter,
               double meter_reset_limit);
// Asks both VFO records (and every 2nd pass the flags, every 3rd the memory channel), decodes
// them and writes the status area.
void StatusUpdate(Station& station, int& tx_state, int& flag_poll_count, int& channel_poll_count,
                  std::string& freq_text, std::string& mode_text);
// One pass of every polling loop: MeterRead, then StatusUpdate, with the caller's state. The
// text cursor is kept where it was, so "at the cursor" means the same after a poll; the colours
// are left at 15 on 1, as both halves leave them.
void PollStep(Station& station, PollState& poll, int sound_mode, double meter_reset_limit);

}  // namespace pelmo
