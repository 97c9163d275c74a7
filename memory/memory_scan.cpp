#include "memory/memory_scan.h"

#include <optional>
#include <string>
#include <string_view>

#include "device/key_press.h"
#include "device/number_text.h"
#include "link/command_set.h"
#include "memory/memory_record.h"
#include "memory/memory_view.h"
#include "operator/clear_lower_area.h"
#include "operator/transmit_toggle.h"

namespace pelmo {

namespace {

constexpr int kScanLineRow = 22;
constexpr int kScanLineCol = 10;
constexpr std::string_view kScanningLine =
    "> Scanning Radio Memory - Press ESC to End - Space to Pause < ";
constexpr std::string_view kPausedLine =
    "> Scanning Radio Memory - Press ESC to End - Space to Cont. < ";
constexpr int kHeaderRow = 16;
constexpr int kHeaderCol = 52;

// A dwell lasts until dwell_count reaches 50 poll passes; the first of a scan, and the rest of
// one after a pause, start at 44 and so last 6.
constexpr int kDwellEnd = 50;
constexpr int kShortDwellStart = 44;

int ChannelAfter(int channel) { return channel >= kMemoryChannels ? 1 : channel + 1; }

void BlinkMainOutline(MemoryState& memory) {
  DrawMainVfoOutline(memory.console(), NextBlinkColour(memory.memory_blink_count));
}

// Space held the dwell: the outline goes on blinking and the status area stays live until Space
// again (true, the dwell goes on for 6 passes) or ESC (false).
bool PauseDwell(MemoryState& memory) {
  Console& console = memory.console();
  console.WriteAt(kScanLineRow, kScanLineCol, kPausedLine);
  for (;;) {
    const std::optional<Key> key = console.PollKey();
    MemoryPollPass(memory);
    if (key == kEsc) {
      memory.dwell_count = 0;
      return false;
    }
    BlinkMainOutline(memory);
    if (key == ' ') break;
  }
  memory.dwell_count = kShortDwellStart;
  return true;
}

// The passes on a channel that holds data while the radio still listens on the one before it.
// False when ESC ends the scan.
bool Dwell(MemoryState& memory) {
  Console& console = memory.console();
  for (;;) {
    const std::optional<Key> key = console.PollKey();
    ++memory.dwell_count;
    MemoryPollPass(memory);
    if (key == kEsc) return false;
    if (key == ' ' && !PauseDwell(memory)) return false;
    BlinkMainOutline(memory);
    if (memory.dwell_count >= kDwellEnd) {
      memory.dwell_count = 0;
      return true;
    }
  }
}

}  // namespace

void MemoryScan(MemoryState& memory) {
  Console& console = memory.console();
  DrawMemoryDataBox(console);
  // Empty and SKIP channels are passed over without a look at the keyboard; a radio with nothing
  // else would keep the scan going round for ever.
  int steps_without_dwell = 0;
  for (;;) {
    console.WriteAt(kScanLineRow, kScanLineCol, kScanningLine);
    const int previewed = memory.current_channel;
    console.WriteAt(kHeaderRow, kHeaderCol,
                    "< Next CH " + NumberText(previewed) + memory.blank_marker);
    const ChannelShown shown = ShowMemoryChannel(memory, true);
    memory.current_channel = ChannelAfter(memory.current_channel);
    if (shown.empty || shown.marked_skip) {
      if (++steps_without_dwell >= kMemoryChannels) {
        console.Beep();
        return;
      }
      continue;
    }
    steps_without_dwell = 0;
    memory.link().Send(DialLock(Vfo::kMain, true));
    if (!Dwell(memory)) return;
    // The channel previewed through the dwell is the one the radio listens on next; a
    // transmitting radio is never tuned.
    UnkeyBeforeTuning(memory.session.station, memory.session.settings.sound_mode);
    memory.link().Send(RecallMemory(previewed));
  }
}

void StartMemoryScan(MemoryState& memory) {
  memory.dwell_count = kShortDwellStart;
  memory.current_channel = 1;
  memory.memory_op = MemoryOp::kScan;
  ClearLowerArea(memory.console(), memory.graph_x);
  const TuningLoop tuning(memory.link());
  MemoryScan(memory);
}

}  // namespace pelmo
