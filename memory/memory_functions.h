#pragma once

#include "common/session.h"

namespace pelmo {

// The M key: the memory menu and everything behind it. Polls on a private copy of the poll
// state with the main loop's meter reset limit.
void MemoryFunctions(Session& session);

}  // namespace pelmo
