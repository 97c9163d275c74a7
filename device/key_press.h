#pragma once

#include <cstdint>

namespace pelmo {

// Shift-state bits as the PC keyboard reports them with each press.
inline constexpr uint8_t kShiftBoth = 0x03;  // either Shift key
inline constexpr uint8_t kShiftCtrl = 0x04;
inline constexpr uint8_t kShiftAlt = 0x08;
inline constexpr uint8_t kShiftNumLock = 0x20;
inline constexpr uint8_t kShiftCapsLock = 0x40;
inline constexpr uint8_t kShiftCursorBlock = 0x80;  // key of the separate cursor block

// One key press: an ordinary key has its character in `ch`; an extended key (F-keys, arrows,
// Ins/Del/Home/End/PgUp/PgDn) has ch == 0 and its PC scan code in `scan`.
struct KeyPress {
  uint8_t ch = 0;
  uint8_t scan = 0;
  uint8_t shift = kShiftNumLock;

  bool extended() const { return ch == 0; }
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// PC scan codes of the extended keys the program and the front-ends name.
namespace scan {
inline constexpr uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                         kF8 = 66, kF9 = 67, kF10 = 68, kF11 = 133, kF12 = 134;
inline constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                         kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
}  // namespace scan

}  // namespace pelmo
