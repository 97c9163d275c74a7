#include "memory/channel_entry.h"

namespace pelmo {

std::optional<int> EnterChannelNumber(MemoryState&) { return std::nullopt; }

}  // namespace pelmo
