#include "memory/memory_file_screens.h"

namespace pelmo {

std::optional<std::string> ChooseMemoryFile(MemoryState&) { return std::nullopt; }
bool DeleteMemoryFile(MemoryState&, const std::string&) { return true; }

}  // namespace pelmo
