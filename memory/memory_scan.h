#pragma once

#include "memory/memory_state.h"

namespace pelmo {

// Steps the main VFO through the radio's channels 1 to 99, over and over, leaving out empty
// channels and those marked SKIP, until ESC. Entered from the menu or the view with the lower
// area cleared.
void MemoryScan(MemoryState& memory);

}  // namespace pelmo
