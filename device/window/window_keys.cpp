/*
 * Turns SDL scancodes and modifier bits into PC key presses, and tells from a finished press
 * whether the lock keys let a step key act. KeyPressFor looks up the key's table row and passes it
 * with the modifiers to PcKeyPress. StepKeyLocksOf needs only the press, since its shift byte
 * carries the lock states.
 */
#include "device/window/window_keys.h"

#include <algorithm>
#include <array>

#include "device/pc_keyboard.h"
#include "device/window/sdl_scancodes.h"

namespace pelmo {
namespace {

constexpr uint8_t kNumLockScan = 0x45;
// The keypad's digit and point keys, which NumLock turns from cursor keys into characters.
bool IsNumLockKey(SDL_Scancode scancode) {
  // Relies on SDL numbering the keypad 1 to 9, then 0, then the point, without a gap.
  return scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD;
}

PcModifiers ModifiersOf(uint16_t sdl_mod) {
  return {(sdl_mod & KMOD_SHIFT) != 0, (sdl_mod & KMOD_CTRL) != 0, (sdl_mod & KMOD_ALT) != 0,
          (sdl_mod & KMOD_NUM) != 0, (sdl_mod & KMOD_CAPS) != 0};
}

// The cursor block's six keys, which the program may take as step keys.
constexpr std::array<uint8_t, 6> kStepKeyScans = {scan::kIns, scan::kDel,  scan::kHome,
                                                  scan::kEnd, scan::kPgUp, scan::kPgDn};

}  // namespace

StepKeyLocks StepKeyLocksOf(const KeyPress& key) {
  // The keypad's cursor keys share these scan codes; only the cursor-block bit tells them apart.
  const bool step_key =
      key.extended() && (key.shift & kShiftCursorBlock) != 0 &&
      std::find(kStepKeyScans.begin(), kStepKeyScans.end(), key.scan) != kStepKeyScans.end();
  if (!step_key) return StepKeyLocks::kNotAStepKey;
  // Tested first, so with both locks wrong NumLock is the one reported.
  if ((key.shift & kShiftNumLock) == 0) return StepKeyLocks::kNumLockOff;
  if ((key.shift & kShiftCapsLock) != 0) return StepKeyLocks::kCapsLockOn;
  return StepKeyLocks::kReady;
}

uint8_t PcShiftState(uint16_t sdl_mod, bool cursor_block) {
  return PcShiftState(ModifiersOf(sdl_mod), cursor_block);
}

std::optional<KeyPress> KeyPressFor(SDL_Scancode scancode, uint16_t sdl_mod) {
  const ScancodeRow* row = ScancodeRowFor(scancode);
  // NumLock has a table row but makes no press.
  if (row == nullptr || row->pc.scan == kNumLockScan) return std::nullopt;
  const PcKeyPlace place{row->pc.scan,      row->pc.cursor_block,   row->text.plain,
                         row->text.shifted, IsNumLockKey(scancode), scancode == SDL_SCANCODE_TAB};
  return PcKeyPress(place, ModifiersOf(sdl_mod));
}

}  // namespace pelmo
