#pragma once

#include <string>

#include "link/poll_step.h"
#include "link/station.h"

namespace pelmo {

// The functions behind the main loop's keys, each given what it works on by reference. Each owns
// the lower area while it runs and returns to the main loop.

void FrequencyEntry(Station& station, int& sound_mode, double& meter_reset_limit);
void MemoryFunctions(Station& station, int& sound_mode, double& meter_reset_limit,
                     int& dummy_files_made);
void ModeSelect(Station& station, int& mode_select_flag, int& sound_mode);
void VfoFunctions(Station& station, int& sound_mode);
void BandpassFilter(Station& station, int& sound_mode);
void FrequencyScan(Station& station, int& sound_mode, double& meter_reset_limit);
// The call book polls on the main loop's meter state (the sum too, or the average goes wrong)
// with a transmit flag and pass counters of its own.
void CallBook(Station& station, int& sound_mode, MeterState& meter, double& meter_reset_limit,
              std::string& main_freq_text, std::string& main_mode_text, std::string& config_sam);
// Polls with the main loop's own state, like the main loop itself.
void ClarifierMenu(Station& station, PollState& poll, int& sound_mode, double& meter_reset_limit);

}  // namespace pelmo
