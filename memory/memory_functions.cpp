#include "memory/memory_functions.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/key_table.h"
#include "common/title_box.h"
#include "common/voice_prompt.h"
#include "device/ega_colours.h"
#include "device/key_press.h"
#include "link/command_set.h"
#include "memory/channel_entry.h"
#include "memory/memory_file_screens.h"
#include "memory/memory_scan.h"
#include "memory/memory_state.h"
#include "memory/memory_transfer.h"
#include "memory/memory_view.h"
#include "operator/clear_lower_area.h"

namespace pelmo {

namespace {

// Byte 4 of the memory-functions command the menu sends each time it is shown.
constexpr uint8_t kMemoryMenuShown = 1;

constexpr int kMenuCol = 24;
struct MenuRow {
  int row;
  std::string_view text;
};
constexpr std::array<MenuRow, 9> kMenuRows = {{
    {15, " G  - Go to Mem CHxx on MAIN"},
    {16, " W  - Write Main VFO to a Radio Mem"},
    {17, " V  - View Contents of a Radio Mem"},
    {18, " *  - Scan Radio Memory "},
    {19, " B  - Scan From File To (SUB) VFO-B"},
    {20, " S  - Save Contents of ALL Radio Mem to File"},
    {21, " P  - Program Radio Mem from File"},
    {22, " D  - Delete Radio Mem File"},
    {24, "ESC - Exit"},
}};

void ShowMenu(MemoryState& memory) {
  Console& console = memory.console();
  memory.link().Send(MemoryFunctions(kMemoryMenuShown));
  // The memory file is read whole when it is opened and closed at once, so none is open here.
  ClearLowerArea(console, memory.graph_x);
  memory.memory_op = MemoryOp::kMenu;
  for (const MenuRow& row : kMenuRows) console.WriteAt(row.row, kMenuCol, row.text);
}

// "sch" or "wch", then the two digits of the channel one by one.
void SpeakChannel(MemoryState& memory, std::string_view prompt) {
  if (!VoiceOn(memory.session)) return;
  Console& console = memory.console();
  const int channel = memory.current_channel;
  PlayPrompt(console, prompt);
  PlayPrompt(console, std::to_string(channel / 10));
  PlayPrompt(console, std::to_string(channel % 10));
}

// G, W and V: the lower area cleared and the channel asked for. False when the operator went
// back to the menu.
bool AskForChannel(MemoryState& memory, MemoryOp op) {
  ClearLowerArea(memory.console(), memory.graph_x);
  memory.memory_op = op;
  const std::optional<int> channel = EnterChannelNumber(memory);
  if (!channel) return false;
  memory.current_channel = *channel;
  return true;
}

void GoToChannel(MemoryState& memory) {
  if (!AskForChannel(memory, MemoryOp::kGoTo)) return;
  memory.link().Send(RecallMemory(memory.current_channel));
  SpeakChannel(memory, "sch");
}

void WriteMainVfoToChannel(MemoryState& memory) {
  if (!AskForChannel(memory, MemoryOp::kWrite)) return;
  memory.link().Send(StoreMemory(memory.current_channel));
  SpeakChannel(memory, "wch");
}

void ViewChannel(MemoryState& memory) {
  if (!AskForChannel(memory, MemoryOp::kView)) return;
  ClearLowerArea(memory.console(), memory.graph_x);
  DrawMemoryDataBox(memory.console());
  MemoryView(memory);
}

// The file functions: the lower area cleared, a name chosen, and the function run on it.
std::optional<std::string> ClearAndChooseFile(MemoryState& memory) {
  ClearLowerArea(memory.console(), memory.graph_x);
  return ChooseMemoryFile(memory);
}

void SaveToFile(MemoryState& memory) {
  if (const auto name = ClearAndChooseFile(memory)) SaveAllMemories(memory, *name);
}

void ProgramFromFile(MemoryState& memory) {
  if (const auto name = ClearAndChooseFile(memory)) {
    ProgramMemoriesFromFile(memory, *name);
  }
}

void ScanFromFile(MemoryState& memory) {
  if (const auto name = ClearAndChooseFile(memory)) {
    ScanFileToSub(memory, *name);
  }
}

// A name that is no memory file is refused and asked for again, until a file goes or ESC.
void DeleteNamedFile(MemoryState& memory) {
  ClearLowerArea(memory.console(), memory.graph_x);
  for (;;) {
    const std::optional<std::string> name = ChooseMemoryFile(memory);
    if (!name || DeleteMemoryFile(memory, *name)) return;
  }
}

using MenuAction = void (*)(MemoryState& memory);

struct MenuKey {
  Key key;
  Key other_case;
  MenuAction action;
};

// Each returns to the menu, which is shown again.
constexpr std::array<MenuKey, 8> kMenuKeys = {{
    {'G', 'g', GoToChannel},
    {'W', 'w', WriteMainVfoToChannel},
    {'V', 'v', ViewChannel},
    {'*', '*', StartMemoryScan},
    {'S', 's', SaveToFile},
    {'P', 'p', ProgramFromFile},
    {'D', 'd', DeleteNamedFile},
    {'B', 'b', ScanFromFile},
}};

MenuAction ActionOfKey(Key key) {
  const MenuKey* row = FindKeyRow(kMenuKeys, key);
  return row == nullptr ? nullptr : row->action;
}

// The key that chose a function, or nothing for ESC. Other keys beep.
MenuAction WaitForMenuKey(MemoryState& memory) {
  for (;;) {
    // The main VFO box's outline in red, also where a memory scan left it blinking.
    DrawMainVfoOutline(memory.console(), ega::kRed);
    const Key key = WaitForMemoryKey(memory);
    if (key == kEsc) return nullptr;
    if (const MenuAction action = ActionOfKey(key)) return action;
    memory.console().Beep();
  }
}

}  // namespace

void MemoryFunctions(Session& session) {
  // Everything the memory functions keep starts afresh here, also when the error handler runs
  // them again after a failure.
  MemoryState memory(session);
  WriteTitleBox(session.console(), "        MEMORY        ", kBlankTitle, "       FUNTIONS       ");
  for (;;) {
    ShowMenu(memory);
    const MenuAction action = WaitForMenuKey(memory);
    if (action == nullptr) break;
    action(memory);
  }
  ClearLowerArea(session.console(), memory.graph_x);
}

}  // namespace pelmo
