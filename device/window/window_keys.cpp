#include "device/window/window_keys.h"

#include <algorithm>
#include <array>

#include "device/window/sdl_scancodes.h"

namespace pelmo {
namespace {

constexpr uint8_t kNumLockScan = 0x45;
constexpr uint8_t kShiftTabScan = 15;

// What Ctrl makes of a character key other than a letter; keys without a row make nothing.
struct ControlRow {
  uint8_t plain;
  uint8_t control;
};
constexpr std::array kControlRows = {
    ControlRow{'[', 27}, ControlRow{'\\', 28}, ControlRow{']', 29}, ControlRow{'-', 31},
    ControlRow{8, 127},  ControlRow{13, 10},   ControlRow{27, 27},
};

// The BIOS gives Alt with the digit row its own scan codes, from Alt+1 on.
constexpr std::array<uint8_t, 12> kAltDigitRow = {'1', '2', '3', '4', '5', '6',
                                                  '7', '8', '9', '0', '-', '='};
constexpr uint8_t kAltDigitRowFirstScan = 0x78;

bool IsLetter(uint8_t ch) { return ch >= 'a' && ch <= 'z'; }

// The keypad's digit and point keys, which NumLock turns from cursor keys into characters.
bool IsNumLockKey(SDL_Scancode scancode) {
  return scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD;
}

std::optional<uint8_t> ControlCharacter(uint8_t plain) {
  if (IsLetter(plain)) return static_cast<uint8_t>(plain - 'a' + 1);
  const auto row = std::find_if(kControlRows.begin(), kControlRows.end(),
                                [&](const ControlRow& r) { return r.plain == plain; });
  if (row == kControlRows.end()) return std::nullopt;
  return row->control;
}

uint8_t AltScan(const ScancodeRow& row) {
  const auto digit = std::find(kAltDigitRow.begin(), kAltDigitRow.end(), row.text.plain);
  if (digit == kAltDigitRow.end() || IsNumLockKey(row.sdl)) return row.pc.scan;
  return static_cast<uint8_t>(kAltDigitRowFirstScan + (digit - kAltDigitRow.begin()));
}

// The cursor block's six keys, which the program may take as step keys.
constexpr std::array<uint8_t, 6> kStepKeyScans = {scan::kIns, scan::kDel,  scan::kHome,
                                                  scan::kEnd, scan::kPgUp, scan::kPgDn};

}  // namespace

StepKeyLocks StepKeyLocksOf(const KeyPress& key) {
  const bool step_key =
      key.extended() && (key.shift & kShiftCursorBlock) != 0 &&
      std::find(kStepKeyScans.begin(), kStepKeyScans.end(), key.scan) != kStepKeyScans.end();
  if (!step_key) return StepKeyLocks::kNotAStepKey;
  if ((key.shift & kShiftNumLock) == 0) return StepKeyLocks::kNumLockOff;
  if ((key.shift & kShiftCapsLock) != 0) return StepKeyLocks::kCapsLockOn;
  return StepKeyLocks::kReady;
}

uint8_t PcShiftState(uint16_t sdl_mod, bool cursor_block) {
  uint8_t shift = 0;
  if ((sdl_mod & KMOD_SHIFT) != 0) shift |= kShiftBoth;
  if ((sdl_mod & KMOD_CTRL) != 0) shift |= kShiftCtrl;
  if ((sdl_mod & KMOD_ALT) != 0) shift |= kShiftAlt;
  if ((sdl_mod & KMOD_NUM) != 0) shift |= kShiftNumLock;
  if ((sdl_mod & KMOD_CAPS) != 0) shift |= kShiftCapsLock;
  if (cursor_block) shift |= kShiftCursorBlock;
  return shift;
}

std::optional<KeyPress> KeyPressFor(SDL_Scancode scancode, uint16_t sdl_mod) {
  const ScancodeRow* row = ScancodeRowFor(scancode);
  if (row == nullptr || row->pc.scan == kNumLockScan) return std::nullopt;
  const uint8_t shift = PcShiftState(sdl_mod, row->pc.cursor_block);
  const KeyPress extended{0, row->pc.scan, shift};
  const bool shift_held = (sdl_mod & KMOD_SHIFT) != 0;
  const KeyText& text = row->text;
  if (text.plain == 0) return extended;
  const bool num_lock = (sdl_mod & KMOD_NUM) != 0;
  if (IsNumLockKey(scancode) && num_lock == shift_held) return extended;
  if ((sdl_mod & KMOD_ALT) != 0) return KeyPress{0, AltScan(*row), shift};
  if ((sdl_mod & KMOD_CTRL) != 0) {
    const std::optional<uint8_t> control = ControlCharacter(text.plain);
    if (!control) return std::nullopt;
    return KeyPress{*control, row->pc.scan, shift};
  }
  if (shift_held && scancode == SDL_SCANCODE_TAB) return KeyPress{0, kShiftTabScan, shift};
  const bool caps_lock = (sdl_mod & KMOD_CAPS) != 0;
  const bool upper = IsLetter(text.plain) ? shift_held != caps_lock : shift_held;
  return KeyPress{upper ? text.shifted : text.plain, row->pc.scan, shift};
}

}  // namespace pelmo
