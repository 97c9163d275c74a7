#pragma once

#include "memory/memory_state.h"

namespace pelmo {

// What ShowMemoryChannel found on the radio.
struct ChannelShown {
  bool empty = false;        // byte 1 above 128
  bool marked_skip = false;  // byte 15 one of the skip marks (a channel with data only)
};

// Asks the radio for the record of memory.current_channel and writes its fields into the memory
// data box; an empty channel writes blanks there, or nothing at all while `scanning`.
ChannelShown ShowMemoryChannel(MemoryState& memory, bool scanning);

// The frame of the memory data box with its shadow and labels, drawn once when a view or a
// memory scan starts.
void DrawMemoryDataBox(Console& console);

// The memory view of memory.current_channel and its keys, until ESC (back to the menu) or "*"
// (the memory scan, which returns to the menu too).
void MemoryView(MemoryState& memory);

}  // namespace pelmo
