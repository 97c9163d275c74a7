#pragma once

#include <string>

#include "memory/memory_state.h"

namespace pelmo {

// Reads channels 1 to 99 from the radio into the memory file; the old file of that name is
// replaced only once all 99 are written and on the disk.
void SaveAllMemories(MemoryState& memory, const std::string& name);

// Writes every record of the memory file into its channel (or clears the channel when the record
// is empty). The whole file is read and checked before the first command goes out, so a bad file
// is reported and programs nothing. Step keys wait until the programming is done.
void ProgramMemoriesFromFile(MemoryState& memory, const std::string& name);

// Sets the sub VFO from each record of the memory file in turn and stays 8 seconds on each, over
// and over, until ESC.
void ScanFileToSub(MemoryState& memory, const std::string& name);

}  // namespace pelmo
