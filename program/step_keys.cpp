/*
 * Ties six cursor keys to frequency-step frames sent straight to the radio link. Defining and
 * enabling are separate steps that walk the same table, so their slot numbers cannot drift apart.
 */
#include "program/step_keys.h"

#include <array>

#include "device/key_press.h"
#include "link/command_set.h"

namespace pelmo {

namespace {

// NumLock on and the key from the separate cursor block: the keypad's digits stay digits.
constexpr uint8_t kStepKeyShift = kShiftCursorBlock | kShiftNumLock;

struct StepKey {
  int slot;
  uint8_t scan;
  Frame frame;
  int repeats;
};

constexpr std::array<StepKey, 6> kStepKeys = {{
    {15, scan::kIns, Step(Direction::kUp, StepSize::k1MHz), 1},
    {16, scan::kDel, Step(Direction::kDown, StepSize::k1MHz), 1},
    {17, scan::kHome, Step(Direction::kUp, StepSize::k100kHz), 1},
    {18, scan::kEnd, Step(Direction::kDown, StepSize::k100kHz), 1},
    {19, scan::kPgUp, FineStep(Direction::kUp), 100},  // 1 kHz in 10 Hz steps
    {20, scan::kPgDn, FineStep(Direction::kDown), 100},
}};

}  // namespace

void DefineStepKeys(Station& station) {
  RadioLink& link = station.link;
  for (const StepKey& key : kStepKeys) {
    // The handler outlives this call. It keeps its own copy of the table row but refers to
    // station.link, so the station must exist for as long as a key event can fire.
    station.console.DefineKeyEvent(key.slot, kStepKeyShift, key.scan, [&link, key] {
      for (int i = 0; i < key.repeats; ++i) link.Send(key.frame);
    });
  }
}

void EnableStepKeys(Console& console) {
  for (const StepKey& key : kStepKeys) console.EnableKeyEvent(key.slot);
}

}  // namespace pelmo
