#include "memory/memory_view.h"

namespace pelmo {

ChannelShown ShowMemoryChannel(MemoryState&, bool) { return {}; }
void DrawMemoryDataBox(Console&) {}
void MemoryView(MemoryState&) {}

}  // namespace pelmo
