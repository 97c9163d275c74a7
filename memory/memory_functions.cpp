#include "memory/memory_functions.h"

namespace pelmo {

// Not built yet: the key returns at once and the main loop carries on after it.
void MemoryFunctions(Session&) {}

}  // namespace pelmo
