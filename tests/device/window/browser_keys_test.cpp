// The browser pages' keys against the window's: a page's key press must reach the program as the
// same key pressed in the window would.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "device/web/web_keys.h"
#include "device/window/sdl_scancodes.h"
#include "device/window/window_keys.h"

namespace pelmo {
namespace {

uint16_t SdlModifiers(bool shift, bool ctrl, bool alt, bool numlock, bool caps) {
  uint16_t mod = 0;
  if (shift) mod |= KMOD_LSHIFT;
  if (ctrl) mod |= KMOD_LCTRL;
  if (alt) mod |= KMOD_LALT;
  if (numlock) mod |= KMOD_NUM;
  if (caps) mod |= KMOD_CAPS;
  return mod;
}

TEST(BrowserKeysTest, EveryBrowserKeyInEveryShiftStateMakesTheWindowsPress) {
  for (const BrowserKeyRow& row : BrowserKeyRows()) {
    const auto scancode = static_cast<SDL_Scancode>(row.usage);
    ASSERT_NE(ScancodeRowFor(scancode), nullptr) << row.code;
    const bool letter = row.plain >= 'a' && row.plain <= 'z';
    for (int bits = 0; bits < 32; ++bits) {
      const bool shift = (bits & 1) != 0, ctrl = (bits & 2) != 0, alt = (bits & 4) != 0,
                 numlock = (bits & 8) != 0, caps = (bits & 16) != 0;
      // A browser tells CapsLock only through the case of a letter.
      if (caps && !letter) continue;
      BrowserKey key{std::string(row.code), "", shift, ctrl, alt, numlock};
      if (letter) {
        key.key = std::string(1, static_cast<char>(shift != caps ? row.shifted : row.plain));
      }
      EXPECT_EQ(KeyPressForBrowserKey(key),
                KeyPressFor(scancode, SdlModifiers(shift, ctrl, alt, numlock, caps)))
          << row.code << " shift " << shift << " ctrl " << ctrl << " alt " << alt << " numlock "
          << numlock << " caps " << caps;
    }
  }
}

TEST(BrowserKeysTest, EveryKeyTheWindowReadsHasItsBrowserKey) {
  for (const ScancodeRow& window : kSdlScancodeMap) {
    // F12 stays with the page, NumLock is a state, and a browser names the ISO key beside
    // Enter as the US key in its place.
    if (window.sdl == SDL_SCANCODE_F12 || window.sdl == SDL_SCANCODE_NUMLOCKCLEAR ||
        window.sdl == SDL_SCANCODE_NONUSHASH) {
      continue;
    }
    const auto rows = BrowserKeyRows();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [&](const BrowserKeyRow& r) { return r.usage == window.sdl; }))
        << "SDL scancode " << static_cast<int>(window.sdl);
  }
}

}  // namespace
}  // namespace pelmo
