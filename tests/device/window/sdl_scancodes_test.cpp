/*
 * Checks the table that ties SDL scancodes to PC keys, from two sides. Lookups through PcKeyFor
 * are compared with known scan codes or with no result, then the table itself is walked for
 * duplicates and gaps. A PC key is a scan code plus a cursor block flag, since the number alone
 * does not tell some keys apart.
 */
#include "device/window/sdl_scancodes.h"

#include <gtest/gtest.h>

#include <set>

namespace pelmo {
namespace {

TEST(SdlScancodes, KeysLandOnTheirPcScanCodes) {
  struct Case {
    SDL_Scancode sdl;
    uint8_t scan;
    bool cursor_block;
  };
  // PageUp and keypad 9 share 73 and differ only in the flag. Other keys share the whole value:
  // Return and keypad Enter are both 28 without the flag, so the mapping cannot be reversed to one
  // SDL key.
  const Case cases[] = {
      {SDL_SCANCODE_Q, 16, false},         {SDL_SCANCODE_A, 30, false},
      {SDL_SCANCODE_L, 38, false},         {SDL_SCANCODE_Z, 44, false},
      {SDL_SCANCODE_M, 50, false},         {SDL_SCANCODE_1, 2, false},
      {SDL_SCANCODE_0, 11, false},         {SDL_SCANCODE_ESCAPE, 1, false},
      {SDL_SCANCODE_BACKSPACE, 14, false}, {SDL_SCANCODE_TAB, 15, false},
      {SDL_SCANCODE_RETURN, 28, false},    {SDL_SCANCODE_SPACE, 57, false},
      {SDL_SCANCODE_MINUS, 12, false},     {SDL_SCANCODE_GRAVE, 41, false},
      {SDL_SCANCODE_BACKSLASH, 43, false}, {SDL_SCANCODE_NONUSHASH, 43, false},
      {SDL_SCANCODE_SLASH, 53, false},     {SDL_SCANCODE_NONUSBACKSLASH, 86, false},
      {SDL_SCANCODE_F1, 59, false},        {SDL_SCANCODE_F10, 68, false},
      {SDL_SCANCODE_F11, 133, false},      {SDL_SCANCODE_F12, 134, false},
      {SDL_SCANCODE_INSERT, 82, true},     {SDL_SCANCODE_DELETE, 83, true},
      {SDL_SCANCODE_HOME, 71, true},       {SDL_SCANCODE_END, 79, true},
      {SDL_SCANCODE_PAGEUP, 73, true},     {SDL_SCANCODE_PAGEDOWN, 81, true},
      {SDL_SCANCODE_UP, 72, true},         {SDL_SCANCODE_DOWN, 80, true},
      {SDL_SCANCODE_LEFT, 75, true},       {SDL_SCANCODE_RIGHT, 77, true},
      {SDL_SCANCODE_KP_9, 73, false},      {SDL_SCANCODE_KP_5, 76, false},
      {SDL_SCANCODE_KP_0, 82, false},      {SDL_SCANCODE_KP_PERIOD, 83, false},
      {SDL_SCANCODE_KP_MINUS, 74, false},  {SDL_SCANCODE_KP_PLUS, 78, false},
      {SDL_SCANCODE_KP_ENTER, 28, false},  {SDL_SCANCODE_NUMLOCKCLEAR, 69, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PcKeyFor(c.sdl), (PcKey{c.scan, c.cursor_block})) << "scancode " << c.sdl;
  }
}

TEST(SdlScancodes, KeysThatAreNotThePcsOrAreShiftStatesHaveNoRow) {
  for (const SDL_Scancode sdl :
       {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT,
        SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_F13, SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_LGUI}) {
    EXPECT_EQ(PcKeyFor(sdl), std::nullopt) << "scancode " << sdl;
  }
}

// Every letter, digit and function key has its row, and no window key has two.
TEST(SdlScancodes, EveryLetterDigitAndFunctionKeyOnce) {
  std::set<int> seen;
  for (const ScancodeRow& row : kSdlScancodeMap) {
    // `insert` reports false for a scancode already seen. Only the SDL side has to be unique; two
    // rows may name the same PC key.
    EXPECT_TRUE(seen.insert(row.sdl).second) << "scancode " << row.sdl << " twice";
  }
  // SDL numbers the letters, then 1 to 9, then 0 in one unbroken run, so this loop covers all 36
  // keys.
  for (int sdl = SDL_SCANCODE_A; sdl <= SDL_SCANCODE_0; ++sdl) EXPECT_TRUE(seen.count(sdl)) << sdl;
  for (int sdl = SDL_SCANCODE_F1; sdl <= SDL_SCANCODE_F12; ++sdl)
    EXPECT_TRUE(seen.count(sdl)) << sdl;
}

}  // namespace
}  // namespace pelmo
