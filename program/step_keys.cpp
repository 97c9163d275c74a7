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
    {15, scan::kIns, {0, 0, 1, 0, opcode::kStepUp}, 1},       // main VFO up 1 MHz
    {16, scan::kDel, {0, 0, 1, 0, opcode::kStepDown}, 1},     // down 1 MHz
    {17, scan::kHome, {0, 0, 0, 0, opcode::kStepUp}, 1},      // up 100 kHz
    {18, scan::kEnd, {0, 0, 0, 0, opcode::kStepDown}, 1},     // down 100 kHz
    {19, scan::kPgUp, {0, 0, 0, 0, opcode::kFineStep}, 100},  // up 1 kHz in 10 Hz steps
    {20, scan::kPgDn, {0, 0, 0, 1, opcode::kFineStep}, 100},  // down 1 kHz
}};

}  // namespace

void DefineStepKeys(Station& station) {
  RadioLink& link = station.link;
  for (const StepKey& key : kStepKeys) {
    station.console.DefineKeyEvent(key.slot, kStepKeyShift, key.scan, [&link, key] {
      for (int i = 0; i < key.repeats; ++i) link.Send(key.frame);
    });
  }
}

void EnableStepKeys(Console& console) {
  for (const StepKey& key : kStepKeys) console.EnableKeyEvent(key.slot);
}

}  // namespace pelmo
