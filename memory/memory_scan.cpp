#include "memory/memory_scan.h"

namespace pelmo {

void MemoryScan(MemoryState&) {}

}  // namespace pelmo
