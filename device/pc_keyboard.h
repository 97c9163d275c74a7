#pragma once

#include <cstdint>
#include <optional>

#include "device/key_press.h"

namespace pelmo {

// One key of the PC keyboard as a front-end's table of its own keys places it (the window's SDL
// scancodes, the browser's KeyboardEvent.code).
struct PcKeyPlace {
  uint8_t scan = 0;
  bool cursor_block = false;  // a key of the separate cursor block
  uint8_t plain = 0;          // the characters on a US keyboard, both 0 for a key without one
  uint8_t shifted = 0;
  bool num_lock_key = false;  // a keypad digit or point, which NumLock turns into a character
  bool tab = false;
};

// The shift and lock keys as they stand for one press.
struct PcModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool num_lock = false;
  bool caps_lock = false;
};

// The PC's shift-state byte: 3 for either Shift, 4 Ctrl, 8 Alt, 0x20 NumLock on, 0x40 CapsLock
// on, and 0x80 for a key of the separate cursor block.
uint8_t PcShiftState(const PcModifiers& held, bool cursor_block);

// The press a key makes on the PC keyboard, as the PC's BIOS made it: the keypad's digits are
// digits when NumLock and Shift differ and cursor keys otherwise; Ctrl makes control characters
// of the letters (and of a few other keys), nothing of the rest; Alt makes every character key
// an extended key (the digit row with the BIOS's own codes 0x78 to 0x83); Shift+Tab is extended
// key 15; CapsLock turns the case of the letters only.
std::optional<KeyPress> PcKeyPress(const PcKeyPlace& key, const PcModifiers& held);

}  // namespace pelmo
