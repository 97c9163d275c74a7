#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "device/key_press.h"

namespace pelmo {

// One key press as a browser reports it: KeyboardEvent.code (the key's place on the keyboard,
// "KeyA", "PageUp", "Numpad9"), KeyboardEvent.key (what it types in the user's layout, "a",
// "Enter"), the modifiers held, and whether NumLock is on as the page knows it.
struct BrowserKey {
  std::string code;
  std::string key;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numlock = true;
};

// The press a browser key makes on the PC keyboard, mapped as the window maps its keys: by the
// key's place, with the PC's scan code, the character a US keyboard gives there, and the shift
// state (3 Shift, 4 Ctrl, 8 Alt, 0x20 NumLock on, 0x80 a key of the separate cursor block).
// "PageUp" is then the cursor block's PgUp, "Numpad9" the keypad's 9 (a digit with NumLock on),
// so a cursor-block step key with NumLock on and nothing else held is exactly {0, scan, 0xA0}.
// A browser does not tell CapsLock with every key: the case a letter came in stands for it, and
// no other key carries it. A key without a place (a phone's on-screen keyboard reports none) is
// taken by what it types. Nothing for a key the program does not read, for NumLock itself, and
// for F12, which the page keeps for itself (it saves the picture in the browser).
std::optional<KeyPress> KeyPressForBrowserKey(const BrowserKey& key);

// Where a browser key lies on the PC keyboard, as the window's scancode table lays it out.
struct BrowserKeyRow {
  std::string_view code;  // KeyboardEvent.code
  uint16_t usage;         // the key's USB HID usage, which SDL's scancodes number too
  uint8_t scan;
  bool cursor_block = false;
  uint8_t plain = 0;  // the characters on a US keyboard, both 0 for a key without one
  uint8_t shifted = 0;
};

// The row of a code, or nullptr for a key the program does not read.
const BrowserKeyRow* BrowserKeyRowFor(std::string_view code);
// Every row, for tests that hold the table against the window's.
std::span<const BrowserKeyRow> BrowserKeyRows();

}  // namespace pelmo
