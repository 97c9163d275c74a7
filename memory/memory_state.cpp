/*
 * Polls the radio on the memory functions' own poll state, and draws the VFO box outlines in the
 * colours that make them blink.
 */
#include "memory/memory_state.h"

#include "common/key_wait.h"
#include "device/ega_colours.h"
#include "link/poll_step.h"

namespace pelmo {

namespace {

// Down, right, up, left: the path closes at the top left corner set by SetPoint.
constexpr std::string_view kVfoBoxOutline = "d58 r375 u58 l375";
constexpr int kBoxLeft = 5;
constexpr int kMainBoxTop = 19;
constexpr int kSubBoxTop = 104;
constexpr int kBlinkPeriod = 10;
constexpr int kBlinkDarkPasses = 5;

}  // namespace

void MemoryPollPass(MemoryState& memory) {
  Session& session = memory.session;
  PollStep(session.station, memory.poll, session.settings.sound_mode,
           session.settings.meter_reset_limit);
}

Key WaitForMemoryKey(MemoryState& memory) {
  return PollForKey(memory.session, memory.poll, memory.session.settings.meter_reset_limit);
}

void DrawMainVfoOutline(Console& console, int colour) {
  console.SetPoint(kBoxLeft, kMainBoxTop, colour);
  console.Draw(kVfoBoxOutline);
}

void DrawSubVfoOutline(Console& console, int colour) {
  console.SetPoint(kBoxLeft, kSubBoxTop, colour);
  console.Draw(kVfoBoxOutline);
}

int NextBlinkColour(int& memory_blink_count) {
  ++memory_blink_count;
  if (memory_blink_count <= kBlinkDarkPasses) return ega::kRed;
  // Pass 10 still returns light red but leaves the count at 0, so the next pass counts as 1 and
  // starts the red half again.
  if (memory_blink_count >= kBlinkPeriod) memory_blink_count = 0;
  return ega::kLightRed;
}

}  // namespace pelmo
