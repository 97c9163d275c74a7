/*
 * Turns one key and the modifiers held with it into the press a PC would report. The shift byte is
 * computed first and goes into whichever press results. The cases are then tried in a fixed order
 * and the first that fits decides: no character, keypad as cursor keys, Alt, Ctrl, Shift+Tab,
 * plain character.
 */
#include "device/pc_keyboard.h"

#include <algorithm>
#include <array>

namespace pelmo {
namespace {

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

// Letters map by position, so 'c' gives 3; a digit has no row, and the nullopt makes PcKeyPress
// report no press.
std::optional<uint8_t> ControlCharacter(uint8_t plain) {
  if (IsLetter(plain)) return static_cast<uint8_t>(plain - 'a' + 1);
  const auto row = std::find_if(kControlRows.begin(), kControlRows.end(),
                                [&](const ControlRow& r) { return r.plain == plain; });
  if (row == kControlRows.end()) return std::nullopt;
  return row->control;
}

uint8_t AltScan(const PcKeyPlace& key) {
  const auto digit = std::find(kAltDigitRow.begin(), kAltDigitRow.end(), key.plain);
  // A keypad digit has the same character as its digit-row twin, so only the flag keeps its own
  // scan code. In the row, '0' has index 9 and gives 0x78 + 9 = 0x81.
  if (digit == kAltDigitRow.end() || key.num_lock_key) return key.scan;
  return static_cast<uint8_t>(kAltDigitRowFirstScan + (digit - kAltDigitRow.begin()));
}

}  // namespace

uint8_t PcShiftState(const PcModifiers& held, bool cursor_block) {
  uint8_t shift = 0;
  if (held.shift) shift |= kShiftBoth;
  if (held.ctrl) shift |= kShiftCtrl;
  if (held.alt) shift |= kShiftAlt;
  if (held.num_lock) shift |= kShiftNumLock;
  if (held.caps_lock) shift |= kShiftCapsLock;
  if (cursor_block) shift |= kShiftCursorBlock;
  return shift;
}

std::optional<KeyPress> PcKeyPress(const PcKeyPlace& key, const PcModifiers& held) {
  const uint8_t shift = PcShiftState(held, key.cursor_block);
  const KeyPress extended{0, key.scan, shift};
  if (key.plain == 0) return extended;
  // Tested before Alt and Ctrl, so a keypad key acting as a cursor key stays one under either.
  if (key.num_lock_key && held.num_lock == held.shift) return extended;
  if (held.alt) return KeyPress{0, AltScan(key), shift};
  if (held.ctrl) {
    const std::optional<uint8_t> control = ControlCharacter(key.plain);
    if (!control) return std::nullopt;
    return KeyPress{*control, key.scan, shift};
  }
  if (held.shift && key.tab) return KeyPress{0, kShiftTabScan, shift};
  // On a letter, Shift and CapsLock together cancel out and give the plain character.
  const bool upper = IsLetter(key.plain) ? held.shift != held.caps_lock : held.shift;
  return KeyPress{upper ? key.shifted : key.plain, key.scan, shift};
}

}  // namespace pelmo
