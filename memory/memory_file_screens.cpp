#include "memory/memory_file_screens.h"

#include "common/file_name_entry.h"
#include "memory/memory_file.h"
#include "operator/clear_lower_area.h"

namespace pelmo {

namespace {

// A memory file of the save function is always longer than this (99 lines of at least 35
// bytes); anything shorter (an empty DUMMY.MEM, a stub) is not taken for a memory file.
constexpr long kSmallestMemoryFileBytes = 490;
// The refusal stays up long enough to be read.
constexpr auto kBadNamePause = EmptyCount(210000);

}  // namespace

std::optional<std::string> ChooseMemoryFile(MemoryState& memory) {
  Console& console = memory.console();
  console.Locate(15, 1);
  memory.session.dummy_files_made = false;
  // With no memory file at all this fails (file not found): the error handler makes the
  // placeholder files and starts the memory functions again at their menu.
  console.ListFiles("*.MEM");
  const std::optional<std::string> typed = EnterFileName(memory.session, memory.poll);
  if (!typed) return std::nullopt;
  return MemoryFileName(*typed);
}

bool DeleteMemoryFile(MemoryState& memory, const std::string& name) {
  Console& console = memory.console();
  if (console.FileSize(name).value_or(0) >= kSmallestMemoryFileBytes) {
    console.DeleteFiles(name);
    return true;
  }
  ClearLowerArea(console, memory.graph_x);
  console.WriteAt(20, 24, " ******* BAD FILE NAME  ********");
  console.Pause(kBadNamePause);
  // A stub under a memory file's name goes too, so the next listing no longer offers it.
  if (console.FileSize(name)) console.DeleteFiles(name);
  ClearLowerArea(console, memory.graph_x);
  return false;
}

}  // namespace pelmo
