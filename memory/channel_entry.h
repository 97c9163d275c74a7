#pragma once

#include <optional>

#include "memory/memory_state.h"

namespace pelmo {

// The two digits of a channel number at row 19, columns 55 and 56, after the title and prompt
// of memory.memory_op (go to, write or view). Nothing when the operator goes back to the menu
// with ESC.
std::optional<int> EnterChannelNumber(MemoryState& memory);

}  // namespace pelmo
