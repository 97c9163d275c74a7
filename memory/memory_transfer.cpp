#include "memory/memory_transfer.h"

namespace pelmo {

void SaveAllMemories(MemoryState&, const std::string&) {}
void ProgramMemoriesFromFile(MemoryState&, const std::string&) {}
void ScanFileToSub(MemoryState&, const std::string&) {}

}  // namespace pelmo
