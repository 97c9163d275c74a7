#pragma once

#include <SDL_scancode.h>

#include <cstdint>
#include <optional>

#include "device/key_press.h"

namespace pelmo {

// Where a key of the window's keyboard lands on the PC keyboard: its scan code (set 1, the
// codes the BIOS reports; F11 and F12 as the enhanced keyboard's BIOS gives them, scan::kF11 and
// scan::kF12), and whether it is a key of the separate cursor block, which a press reports with
// kShiftCursorBlock.
struct PcKey {
  uint8_t scan = 0;
  bool cursor_block = false;
  friend bool operator==(const PcKey&, const PcKey&) = default;
};

// The characters of a key on a US keyboard, as the PC without a keyboard driver gave them: alone
// and with Shift (CapsLock shifts the letters only). Both 0 for a key without a character (the
// function keys and the cursor block). The keypad's digits and point are characters only with
// NumLock on.
struct KeyText {
  uint8_t plain = 0;
  uint8_t shifted = 0;
};

struct ScancodeRow {
  SDL_Scancode sdl;  // SDL's scancodes are the USB HID usage codes of the keys
  PcKey pc;
  KeyText text = {};  // none for a key without a character
};

// Every key the program reads. Shift, Ctrl, Alt and the lock keys other than NumLock are shift
// states, not keys, and are left out; so are keys the PC keyboard does not have. Characters are
// those of a US keyboard whatever the desktop's layout: the keys are where the PC had them.
inline constexpr ScancodeRow kSdlScancodeMap[] = {
    // The letters, row by row as they lie on the keyboard.
    {SDL_SCANCODE_Q, {0x10}, {'q', 'Q'}},
    {SDL_SCANCODE_W, {0x11}, {'w', 'W'}},
    {SDL_SCANCODE_E, {0x12}, {'e', 'E'}},
    {SDL_SCANCODE_R, {0x13}, {'r', 'R'}},
    {SDL_SCANCODE_T, {0x14}, {'t', 'T'}},
    {SDL_SCANCODE_Y, {0x15}, {'y', 'Y'}},
    {SDL_SCANCODE_U, {0x16}, {'u', 'U'}},
    {SDL_SCANCODE_I, {0x17}, {'i', 'I'}},
    {SDL_SCANCODE_O, {0x18}, {'o', 'O'}},
    {SDL_SCANCODE_P, {0x19}, {'p', 'P'}},
    {SDL_SCANCODE_A, {0x1E}, {'a', 'A'}},
    {SDL_SCANCODE_S, {0x1F}, {'s', 'S'}},
    {SDL_SCANCODE_D, {0x20}, {'d', 'D'}},
    {SDL_SCANCODE_F, {0x21}, {'f', 'F'}},
    {SDL_SCANCODE_G, {0x22}, {'g', 'G'}},
    {SDL_SCANCODE_H, {0x23}, {'h', 'H'}},
    {SDL_SCANCODE_J, {0x24}, {'j', 'J'}},
    {SDL_SCANCODE_K, {0x25}, {'k', 'K'}},
    {SDL_SCANCODE_L, {0x26}, {'l', 'L'}},
    {SDL_SCANCODE_Z, {0x2C}, {'z', 'Z'}},
    {SDL_SCANCODE_X, {0x2D}, {'x', 'X'}},
    {SDL_SCANCODE_C, {0x2E}, {'c', 'C'}},
    {SDL_SCANCODE_V, {0x2F}, {'v', 'V'}},
    {SDL_SCANCODE_B, {0x30}, {'b', 'B'}},
    {SDL_SCANCODE_N, {0x31}, {'n', 'N'}},
    {SDL_SCANCODE_M, {0x32}, {'m', 'M'}},
    // The digit row.
    {SDL_SCANCODE_1, {0x02}, {'1', '!'}},
    {SDL_SCANCODE_2, {0x03}, {'2', '@'}},
    {SDL_SCANCODE_3, {0x04}, {'3', '#'}},
    {SDL_SCANCODE_4, {0x05}, {'4', '$'}},
    {SDL_SCANCODE_5, {0x06}, {'5', '%'}},
    {SDL_SCANCODE_6, {0x07}, {'6', '^'}},
    {SDL_SCANCODE_7, {0x08}, {'7', '&'}},
    {SDL_SCANCODE_8, {0x09}, {'8', '*'}},
    {SDL_SCANCODE_9, {0x0A}, {'9', '('}},
    {SDL_SCANCODE_0, {0x0B}, {'0', ')'}},
    // Editing keys.
    {SDL_SCANCODE_ESCAPE, {0x01}, {27, 27}},
    {SDL_SCANCODE_BACKSPACE, {0x0E}, {8, 8}},
    {SDL_SCANCODE_TAB, {0x0F}, {9, 9}},
    {SDL_SCANCODE_RETURN, {0x1C}, {13, 13}},
    {SDL_SCANCODE_SPACE, {0x39}, {' ', ' '}},
    // Punctuation. The key beside Enter is "\" on a US keyboard and "#" on an ISO one, the same
    // PC key; the ISO keyboard's extra key beside the left Shift is the 102nd key.
    {SDL_SCANCODE_MINUS, {0x0C}, {'-', '_'}},
    {SDL_SCANCODE_EQUALS, {0x0D}, {'=', '+'}},
    {SDL_SCANCODE_LEFTBRACKET, {0x1A}, {'[', '{'}},
    {SDL_SCANCODE_RIGHTBRACKET, {0x1B}, {']', '}'}},
    {SDL_SCANCODE_SEMICOLON, {0x27}, {';', ':'}},
    {SDL_SCANCODE_APOSTROPHE, {0x28}, {'\'', '"'}},
    {SDL_SCANCODE_GRAVE, {0x29}, {'`', '~'}},
    {SDL_SCANCODE_BACKSLASH, {0x2B}, {'\\', '|'}},
    {SDL_SCANCODE_NONUSHASH, {0x2B}, {'\\', '|'}},
    {SDL_SCANCODE_COMMA, {0x33}, {',', '<'}},
    {SDL_SCANCODE_PERIOD, {0x34}, {'.', '>'}},
    {SDL_SCANCODE_SLASH, {0x35}, {'/', '?'}},
    {SDL_SCANCODE_NONUSBACKSLASH, {0x56}, {'\\', '|'}},
    // Function keys.
    {SDL_SCANCODE_F1, {scan::kF1}},
    {SDL_SCANCODE_F2, {scan::kF2}},
    {SDL_SCANCODE_F3, {scan::kF3}},
    {SDL_SCANCODE_F4, {scan::kF4}},
    {SDL_SCANCODE_F5, {scan::kF5}},
    {SDL_SCANCODE_F6, {scan::kF6}},
    {SDL_SCANCODE_F7, {scan::kF7}},
    {SDL_SCANCODE_F8, {scan::kF8}},
    {SDL_SCANCODE_F9, {scan::kF9}},
    {SDL_SCANCODE_F10, {scan::kF10}},
    {SDL_SCANCODE_F11, {scan::kF11}},
    {SDL_SCANCODE_F12, {scan::kF12}},
    // The separate cursor block: the step keys among them.
    {SDL_SCANCODE_INSERT, {scan::kIns, true}},
    {SDL_SCANCODE_DELETE, {scan::kDel, true}},
    {SDL_SCANCODE_HOME, {scan::kHome, true}},
    {SDL_SCANCODE_END, {scan::kEnd, true}},
    {SDL_SCANCODE_PAGEUP, {scan::kPgUp, true}},
    {SDL_SCANCODE_PAGEDOWN, {scan::kPgDn, true}},
    {SDL_SCANCODE_UP, {scan::kUp, true}},
    {SDL_SCANCODE_DOWN, {scan::kDown, true}},
    {SDL_SCANCODE_LEFT, {scan::kLeft, true}},
    {SDL_SCANCODE_RIGHT, {scan::kRight, true}},
    // The keypad. Its digit keys are also the cursor keys of the PC keyboard (7 is Home, 9 PgUp,
    // ...), with the same scan codes but without the cursor-block mark; NumLock chooses.
    {SDL_SCANCODE_NUMLOCKCLEAR, {0x45}},
    {SDL_SCANCODE_KP_7, {scan::kHome}, {'7', '7'}},
    {SDL_SCANCODE_KP_8, {scan::kUp}, {'8', '8'}},
    {SDL_SCANCODE_KP_9, {scan::kPgUp}, {'9', '9'}},
    {SDL_SCANCODE_KP_4, {scan::kLeft}, {'4', '4'}},
    {SDL_SCANCODE_KP_5, {0x4C}, {'5', '5'}},
    {SDL_SCANCODE_KP_6, {scan::kRight}, {'6', '6'}},
    {SDL_SCANCODE_KP_1, {scan::kEnd}, {'1', '1'}},
    {SDL_SCANCODE_KP_2, {scan::kDown}, {'2', '2'}},
    {SDL_SCANCODE_KP_3, {scan::kPgDn}, {'3', '3'}},
    {SDL_SCANCODE_KP_0, {scan::kIns}, {'0', '0'}},
    {SDL_SCANCODE_KP_PERIOD, {scan::kDel}, {'.', '.'}},
    {SDL_SCANCODE_KP_MINUS, {0x4A}, {'-', '-'}},
    {SDL_SCANCODE_KP_PLUS, {0x4E}, {'+', '+'}},
    {SDL_SCANCODE_KP_MULTIPLY, {0x37}, {'*', '*'}},
    // The enhanced keyboard's keypad Enter and "/" report the scan codes of the main keys.
    {SDL_SCANCODE_KP_DIVIDE, {0x35}, {'/', '/'}},
    {SDL_SCANCODE_KP_ENTER, {0x1C}, {13, 13}},
};

// The PC key of a window key, or nothing for a key the program does not read.
std::optional<PcKey> PcKeyFor(SDL_Scancode scancode);
// The row of a window key, or nullptr.
const ScancodeRow* ScancodeRowFor(SDL_Scancode scancode);

}  // namespace pelmo
