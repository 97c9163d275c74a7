#pragma once

#include "link/poll_state.h"
#include "link/station.h"

namespace pelmo {

// Asks the meter, keeps average and peak in the poll state's meter, writes the time and the
// three meter texts, in watts while the radio link says the radio transmits, and the labels of
// that direction where the box shows the other's. A receive reading at full scale ticks the
// speaker unless the sound is off.
void MeterRead(Station& station, PollState& poll, SoundMode sound_mode, double meter_reset_limit);

}  // namespace pelmo
