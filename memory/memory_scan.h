#pragma once

#include "memory/memory_state.h"

namespace pelmo {

// Steps the main VFO through the radio's channels 1 to 99, over and over, leaving out empty
// channels and those marked SKIP, until ESC. Entered from the menu or the view with the lower
// area cleared, current_channel 1 and dwell_count 44.
void MemoryScan(MemoryState& memory);

// The "*" key of the menu and of the view: the scan from channel 1, its first dwell short.
void StartMemoryScan(MemoryState& memory);

}  // namespace pelmo
