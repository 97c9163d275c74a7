#pragma once

#include "link/poll_state.h"
#include "link/station.h"

namespace pelmo {

// Asks both VFO records (and every 2nd pass the flags, every 3rd the memory channel), decodes
// them and writes the status area; keeps the pass counters and the main VFO's frequency and mode
// texts in the poll state (the radio link notes the transmit state from the flags).
void StatusUpdate(Station& station, PollState& poll);

}  // namespace pelmo
