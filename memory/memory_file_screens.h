#pragma once

#include <optional>
#include <string>

#include "memory/memory_state.h"

namespace pelmo {

// The listing of the memory files and the entry of a name at row 13: the complete file name
// ("ABC.MEM"), or nothing when the operator goes back to the menu with ESC. With no memory file
// at all the listing fails (error 53) for the error handler, which makes the placeholder files.
std::optional<std::string> ChooseMemoryFile(MemoryState& memory);

// "D - Delete Radio Mem File" after its name was chosen: a file of at least 490 bytes is removed
// and true returned; a shorter or missing one is refused with BAD FILE NAME (and removed if it
// exists) and false returned, so that the name is asked again.
bool DeleteMemoryFile(MemoryState& memory, const std::string& name);

}  // namespace pelmo
