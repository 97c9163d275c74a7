#pragma once

#include "common/session.h"

namespace pelmo {

// The F key: a frequency typed as "##.###.##" for the main or the sub VFO, sent with one frame
// when Enter completes it (the digits not typed are zeros), and read back in voice mode. ESC
// leaves without sending. Polls on a state of its own with the main loop's meter reset limit;
// leaves the lower area cleared and "FREQ SET" in the title box.
void FrequencyEntry(Session& session);

}  // namespace pelmo
