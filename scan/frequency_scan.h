#pragma once

#include "operator/session.h"

namespace pelmo {

// The * key: the scan menu, the scans over typed or stored ranges and their S-meter graph.
// Polls on a state of its own with the main loop's meter reset limit; may change the sound
// option for its own sake (the main loop restores it).
void FrequencyScan(Session& session);

}  // namespace pelmo
