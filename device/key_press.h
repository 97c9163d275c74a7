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

  constexpr bool extended() const { return ch == 0; }
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// PC scan codes of the extended keys the program and the front-ends name.
namespace scan {
inline constexpr uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                         kF8 = 66, kF9 = 67, kF10 = 68, kF11 = 133, kF12 = 134;
inline constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                         kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
}  // namespace scan

// A key as the program reads it (PollKey): an ordinary key by its character, or an extended key
// (function, cursor and editing keys) by its PC scan code. The shift state stays with the press:
// the menus never look at it.
class Key {
 public:
  // A character names its ordinary key, so the key tables read as the keys' letters.
  constexpr Key(char ch) : ch_(ch) {}
  static constexpr Key Extended(uint8_t scan) { return Key('\0', scan); }
  static constexpr Key Of(const KeyPress& press) {
    return press.extended() ? Extended(press.scan) : Key(static_cast<char>(press.ch));
  }

  constexpr bool extended() const { return ch_ == '\0'; }
  // The character of an ordinary key (what an entry field takes); '\0' for an extended key.
  constexpr char ch() const { return ch_; }
  // The scan code of an extended key; 0 for an ordinary key.
  constexpr uint8_t scan() const { return scan_; }
  friend constexpr bool operator==(const Key&, const Key&) = default;

 private:
  constexpr Key(char ch, uint8_t scan) : ch_(ch), scan_(scan) {}

  char ch_;
  uint8_t scan_ = 0;
};

// The keys the program names.
inline constexpr Key kEsc{'\x1b'};
inline constexpr Key kEnter{'\r'};
inline constexpr Key kBackspace{'\b'};
inline constexpr Key kCtrlBackspace{'\x7f'};
inline constexpr Key kF1 = Key::Extended(scan::kF1), kF2 = Key::Extended(scan::kF2),
                     kF3 = Key::Extended(scan::kF3), kF4 = Key::Extended(scan::kF4),
                     kF5 = Key::Extended(scan::kF5), kF6 = Key::Extended(scan::kF6),
                     kF7 = Key::Extended(scan::kF7), kF8 = Key::Extended(scan::kF8),
                     kF9 = Key::Extended(scan::kF9), kF10 = Key::Extended(scan::kF10),
                     kF11 = Key::Extended(scan::kF11), kF12 = Key::Extended(scan::kF12);
inline constexpr Key kHome = Key::Extended(scan::kHome), kUp = Key::Extended(scan::kUp),
                     kPgUp = Key::Extended(scan::kPgUp), kLeft = Key::Extended(scan::kLeft),
                     kRight = Key::Extended(scan::kRight), kEnd = Key::Extended(scan::kEnd),
                     kDown = Key::Extended(scan::kDown), kPgDn = Key::Extended(scan::kPgDn),
                     kIns = Key::Extended(scan::kIns), kDel = Key::Extended(scan::kDel);

}  // namespace pelmo
