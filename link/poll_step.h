#pragma once

#include "link/poll_state.h"
#include "link/station.h"

namespace pelmo {

// One pass of every polling loop: MeterRead, then StatusUpdate, with the caller's state. The
// text cursor is kept where it was, so "at the cursor" means the same after a poll; the colours
// are left at white on blue, as both halves leave them.
void PollStep(Station& station, PollState& poll, SoundMode sound_mode, double meter_reset_limit);

}  // namespace pelmo
