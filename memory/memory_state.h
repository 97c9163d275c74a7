#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/session.h"
#include "device/key_press.h"
#include "link/poll_state.h"

namespace pelmo {

// What the memory menu is doing; the numbers are the ones the program has always kept.
enum class MemoryOp : int { kMenu = 0, kGoTo = 1, kWrite = 2, kView = 3, kScan = 5 };

// Everything the memory functions keep while they run. It starts afresh each time M is pressed
// (and when the error handler runs them again after a failure) and is dropped when they return.
struct MemoryState {
  explicit MemoryState(Session& session_in) : session(session_in) {}
  MemoryState(const MemoryState&) = delete;
  MemoryState& operator=(const MemoryState&) = delete;

  Console& console() { return session.console(); }
  RadioLink& link() { return session.link(); }

  Session& session;
  // The memory functions poll on a state of their own, which starts at zero, so the main
  // screen's average, peak and pass rhythm are not disturbed.
  PollState poll;
  // ClearLowerArea's graph column counter of the memory functions' own: the main loop's is left
  // alone.
  int graph_x = 0;
  MemoryOp memory_op = MemoryOp::kMenu;
  // The channel being entered, viewed or scanned; the channel entry can also give 0.
  int current_channel = 0;
  // Written after the channel number in the headers: " (BLANK)" after an empty channel was
  // shown, eleven blanks after one with data, nothing at the start.
  std::string blank_marker;
  // The mode text last shown, written again for a mode byte the table does not know.
  std::optional<std::string_view> last_mode_text;
  // Byte 15 of the last channel shown with data; none before the first.
  std::optional<uint8_t> skip_mark;
  // The memory scan's dwell passes and the blinking of the box outline (1 to 10).
  int dwell_count = 0;
  int memory_blink_count = 0;
};

// One pass of the memory functions' polling: PollStep on their own poll state.
void MemoryPollPass(MemoryState& memory);

// The key wait of the memory functions: PollStep before each look at the keyboard, extended keys
// passed over.
Key WaitForMemoryKey(MemoryState& memory);

// The box outline of the main VFO (row 19 of the picture) and of the sub VFO (row 104), drawn
// in the given colour; the memory scans blink them.
void DrawMainVfoOutline(Console& console, int colour);
void DrawSubVfoOutline(Console& console, int colour);

// The outline colour of a blinking pass: memory_blink_count goes 1 to 10, colour 4 for the first
// five passes and 12 for the next five.
int NextBlinkColour(int& memory_blink_count);

}  // namespace pelmo
