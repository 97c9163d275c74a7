/*
 * Checks how an SDL scancode and modifier mask become the PC's key press: a character, a scan code
 * and a shift state byte. KeyPressFor makes the press or returns nothing, PcShiftState makes the
 * byte alone, and StepKeyLocksOf judges a finished press. The last test chains them, so it relies
 * on the cursor block and lock bits that the earlier tests pin down.
 */
#include "device/window/window_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace pelmo {
namespace {

// Lock states come with a key's event just as held keys do, so the rows below combine these with
// Shift, Ctrl and Alt masks.
constexpr uint16_t kNum = KMOD_NUM;
constexpr uint16_t kCaps = KMOD_CAPS;

// The character is 0 where a key makes none, and the scan code then identifies it. The shift byte
// is a sum of bits: PgUp with NumLock and right Shift gives 0x80 + 0x20 + 0x03 = 0xA3.
TEST(WindowKeys, PressesCarryScanCodeCharacterAndShiftState) {
  struct Case {
    const char* what;
    SDL_Scancode sdl;
    uint16_t mod;
    KeyPress press;
  };
  // The scan code is not fixed for each key: Alt turns 1 from 0x02 into 0x78 and = from 0x0D into
  // 0x83, while Alt+x keeps 0x2D.
  const Case cases[] = {
      // The step keys' events ask for exactly 0xA0: the cursor block, NumLock on, nothing else.
      {"PgUp, NumLock on", SDL_SCANCODE_PAGEUP, kNum, {0, 0x49, 0xA0}},
      {"Ins, NumLock on", SDL_SCANCODE_INSERT, kNum, {0, 0x52, 0xA0}},
      {"PgUp, NumLock off", SDL_SCANCODE_PAGEUP, 0, {0, 0x49, 0x80}},
      {"PgUp, CapsLock on too", SDL_SCANCODE_PAGEUP, kNum | kCaps, {0, 0x49, 0xE0}},
      {"PgUp with right Shift", SDL_SCANCODE_PAGEUP, kNum | KMOD_RSHIFT, {0, 0x49, 0xA3}},
      {"Home with Ctrl", SDL_SCANCODE_HOME, kNum | KMOD_LCTRL, {0, 0x47, 0xA4}},
      {"End with Alt", SDL_SCANCODE_END, KMOD_RALT, {0, 0x4F, 0x88}},
      // The keypad: digits when NumLock and Shift differ, cursor keys (not of the cursor block)
      // otherwise.
      {"keypad 9, NumLock on", SDL_SCANCODE_KP_9, kNum, {'9', 0x49, 0x20}},
      {"keypad 9, NumLock off", SDL_SCANCODE_KP_9, 0, {0, 0x49, 0x00}},
      {"keypad 9, NumLock on, Shift", SDL_SCANCODE_KP_9, kNum | KMOD_LSHIFT, {0, 0x49, 0x23}},
      {"keypad 9, NumLock off, Shift", SDL_SCANCODE_KP_9, KMOD_LSHIFT, {'9', 0x49, 0x03}},
      {"keypad point, NumLock on", SDL_SCANCODE_KP_PERIOD, kNum, {'.', 0x53, 0x20}},
      {"keypad minus, NumLock off", SDL_SCANCODE_KP_MINUS, 0, {'-', 0x4A, 0x00}},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, kNum, {13, 0x1C, 0x20}},
      // Letters: Shift and CapsLock each make capitals, both together small ones.
      {"y", SDL_SCANCODE_Y, kNum, {'y', 0x15, 0x20}},
      {"Shift+y", SDL_SCANCODE_Y, kNum | KMOD_LSHIFT, {'Y', 0x15, 0x23}},
      {"CapsLock y", SDL_SCANCODE_Y, kNum | kCaps, {'Y', 0x15, 0x60}},
      {"CapsLock Shift+y", SDL_SCANCODE_Y, kNum | kCaps | KMOD_LSHIFT, {'y', 0x15, 0x63}},
      // CapsLock leaves the digits and punctuation alone; Shift does not.
      {"CapsLock 1", SDL_SCANCODE_1, kCaps, {'1', 0x02, 0x40}},
      {"Shift+1", SDL_SCANCODE_1, KMOD_LSHIFT, {'!', 0x02, 0x03}},
      {"Shift+=", SDL_SCANCODE_EQUALS, KMOD_RSHIFT, {'+', 0x0D, 0x03}},
      {"Shift+'", SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, {'"', 0x28, 0x03}},
      {"Shift+/", SDL_SCANCODE_SLASH, KMOD_LSHIFT, {'?', 0x35, 0x03}},
      {"*", SDL_SCANCODE_KP_MULTIPLY, 0, {'*', 0x37, 0x00}},
      // Enter, Esc, Backspace, Tab, blank.
      {"Enter", SDL_SCANCODE_RETURN, kNum, {13, 0x1C, 0x20}},
      {"Esc", SDL_SCANCODE_ESCAPE, kNum, {27, 0x01, 0x20}},
      {"Backspace", SDL_SCANCODE_BACKSPACE, 0, {8, 0x0E, 0x00}},
      {"Tab", SDL_SCANCODE_TAB, 0, {9, 0x0F, 0x00}},
      {"Shift+Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, {0, 0x0F, 0x03}},
      {"blank", SDL_SCANCODE_SPACE, 0, {' ', 0x39, 0x00}},
      // Ctrl and Alt as the PC's BIOS made them.
      {"Ctrl+c", SDL_SCANCODE_C, KMOD_LCTRL, {3, 0x2E, 0x04}},
      {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, KMOD_RCTRL, {27, 0x1A, 0x04}},
      {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, {127, 0x0E, 0x04}},
      {"Alt+x", SDL_SCANCODE_X, KMOD_LALT, {0, 0x2D, 0x08}},
      {"Alt+1", SDL_SCANCODE_1, KMOD_LALT, {0, 0x78, 0x08}},
      {"Alt+=", SDL_SCANCODE_EQUALS, KMOD_LALT, {0, 0x83, 0x08}},
      // Function keys keep their codes in every shift state.
      {"F1", SDL_SCANCODE_F1, kNum, {0, 59, 0x20}},
      {"Shift+F12", SDL_SCANCODE_F12, KMOD_LSHIFT, {0, 134, 0x03}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyPressFor(c.sdl, c.mod), c.press) << c.what;
  }
}

// No press at all is different from a press with character 0, such as Alt+x. The modifiers matter
// too: 1 alone gives a press, but with Ctrl it gives none.
TEST(WindowKeys, KeysThatMakeNoPressOnThePc) {
  struct Case {
    const char* what;
    SDL_Scancode sdl;
    uint16_t mod;
  };
  const Case cases[] = {
      {"NumLock itself", SDL_SCANCODE_NUMLOCKCLEAR, 0},
      {"Shift alone", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT},
      {"Ctrl+1", SDL_SCANCODE_1, KMOD_LCTRL},
      {"a key the PC lacks", SDL_SCANCODE_F13, 0},
      {"the desktop's own key", SDL_SCANCODE_LGUI, KMOD_LGUI},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyPressFor(c.sdl, c.mod), std::nullopt) << c.what;
}

// Either Shift key sets both low bits, so left and right cannot be told apart afterwards. Ctrl
// adds 0x04, Alt 0x08, NumLock 0x20, CapsLock 0x40 and the cursor block 0x80; all together they
// make 0xEF.
TEST(WindowKeys, ShiftStateBits) {
  struct Case {
    uint16_t mod;
    bool cursor_block;
    uint8_t shift;
  };
  const Case cases[] = {
      {0, false, 0x00},
      {KMOD_LSHIFT, false, 0x03},
      {KMOD_RSHIFT, false, 0x03},
      {KMOD_LSHIFT | KMOD_RSHIFT, false, 0x03},
      {KMOD_RCTRL, false, 0x04},
      {KMOD_LALT, false, 0x08},
      {KMOD_NUM, true, 0xA0},
      {KMOD_CAPS, false, 0x40},
      // The desktop's own keys and AltGr's mode are no part of the PC's state.
      {KMOD_LGUI | KMOD_MODE | KMOD_SCROLL, false, 0x00},
      {KMOD_LSHIFT | KMOD_LCTRL | KMOD_LALT | KMOD_NUM | KMOD_CAPS, true, 0xEF},
  };
  for (const Case& c : cases) {
    // The cursor block flag is passed in separately because it belongs to the key, and the
    // modifier mask says nothing about it.
    EXPECT_EQ(PcShiftState(c.mod, c.cursor_block), c.shift) << "mod " << c.mod;
  }
}

// A step key needs NumLock on and CapsLock off. When both are wrong, NumLock is the one reported:
// Home with only CapsLock on gives kNumLockOff.
TEST(WindowKeys, StepKeysTellWhichLockKeyKeepsThemFromTuning) {
  struct Case {
    const char* what;
    SDL_Scancode sdl;
    uint16_t mod;
    StepKeyLocks locks;
  };
  const Case cases[] = {
      {"PgUp, NumLock on", SDL_SCANCODE_PAGEUP, kNum, StepKeyLocks::kReady},
      {"Del, NumLock on", SDL_SCANCODE_DELETE, kNum, StepKeyLocks::kReady},
      {"PgDn, NumLock off", SDL_SCANCODE_PAGEDOWN, 0, StepKeyLocks::kNumLockOff},
      {"Home, NumLock off and CapsLock on", SDL_SCANCODE_HOME, kCaps, StepKeyLocks::kNumLockOff},
      {"Ins, CapsLock on", SDL_SCANCODE_INSERT, kNum | kCaps, StepKeyLocks::kCapsLockOn},
      // Not the cursor block's six: the keypad's 9, the arrows, a letter.
      {"keypad 9, NumLock off", SDL_SCANCODE_KP_9, 0, StepKeyLocks::kNotAStepKey},
      {"up arrow, NumLock off", SDL_SCANCODE_UP, 0, StepKeyLocks::kNotAStepKey},
      {"letter", SDL_SCANCODE_A, 0, StepKeyLocks::kNotAStepKey},
  };
  for (const Case& c : cases) {
    // The locks are read from the press, not from SDL's mask. With NumLock off, PgUp and keypad 9
    // both have character 0 and scan code 0x49; only the 0x80 bit marks PgUp as a step key.
    const std::optional<KeyPress> press = KeyPressFor(c.sdl, c.mod);
    // Stops before the dereference below, which needs a press to be there.
    ASSERT_TRUE(press) << c.what;
    EXPECT_EQ(StepKeyLocksOf(*press), c.locks) << c.what;
  }
}

}  // namespace
}  // namespace pelmo
