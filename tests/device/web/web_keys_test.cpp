#include "device/web/web_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pelmo {
namespace {

constexpr uint8_t kNum = kShiftNumLock;
constexpr uint8_t kBlock = kShiftCursorBlock;

TEST(WebKeysTest, BrowserKeysMapToThePcKeysAsTheWindowMapsThem) {
  struct Case {
    BrowserKey key;
    std::optional<KeyPress> press;
  };
  const std::vector<Case> cases = {
      // Characters, with and without Shift, CapsLock shown by the letter's case.
      {{"KeyM", "m"}, KeyPress{'m', 0x32, kNum}},
      {{"KeyM", "M", true}, KeyPress{'M', 0x32, kNum | kShiftBoth}},
      {{"KeyM", "M"}, KeyPress{'M', 0x32, kNum | kShiftCapsLock}},
      {{"Digit1", "1"}, KeyPress{'1', 0x02, kNum}},
      {{"Digit1", "!", true}, KeyPress{'!', 0x02, kNum | kShiftBoth}},
      {{"Period", "."}, KeyPress{'.', 0x34, kNum}},
      // The US key's character whatever the layout typed there, as in the window.
      {{"KeyY", "z"}, KeyPress{'y', 0x15, kNum}},
      {{"Enter", "Enter"}, KeyPress{'\r', 0x1C, kNum}},
      {{"Escape", "Escape"}, KeyPress{27, 0x01, kNum}},
      {{"Backspace", "Backspace"}, KeyPress{8, 0x0E, kNum}},
      {{"F1", "F1"}, KeyPress{0, scan::kF1, kNum}},
      {{"F10", "F10"}, KeyPress{0, scan::kF10, kNum}},
      // Ctrl and Alt as the BIOS made them.
      {{"KeyC", "c", false, true}, KeyPress{3, 0x2E, kNum | kShiftCtrl}},
      {{"KeyC", "c", false, false, true}, KeyPress{0, 0x2E, kNum | kShiftAlt}},
      {{"Digit1", "1", false, false, true}, KeyPress{0, 0x78, kNum | kShiftAlt}},
      {{"Tab", "Tab", true}, KeyPress{0, 15, kNum | kShiftBoth}},
      // The cursor block's step keys: 0xA0 with NumLock on and nothing else held.
      {{"PageUp", "PageUp"}, KeyPress{0, scan::kPgUp, kNum | kBlock}},
      {{"PageUp", "PageUp", false, false, false, false}, KeyPress{0, scan::kPgUp, kBlock}},
      {{"Insert", "Insert"}, KeyPress{0, scan::kIns, kNum | kBlock}},
      {{"Delete", "Delete"}, KeyPress{0, scan::kDel, kNum | kBlock}},
      {{"Home", "Home"}, KeyPress{0, scan::kHome, kNum | kBlock}},
      {{"End", "End"}, KeyPress{0, scan::kEnd, kNum | kBlock}},
      {{"PageDown", "PageDown", true}, KeyPress{0, scan::kPgDn, kNum | kBlock | kShiftBoth}},
      {{"ArrowUp", "ArrowUp"}, KeyPress{0, scan::kUp, kNum | kBlock}},
      // The keypad: digits with NumLock on, its cursor keys (never the cursor block's) off.
      {{"Numpad9", "9"}, KeyPress{'9', scan::kPgUp, kNum}},
      {{"Numpad9", "PageUp", false, false, false, false}, KeyPress{0, scan::kPgUp, 0}},
      {{"Numpad9", "PageUp", true}, KeyPress{0, scan::kPgUp, kNum | kShiftBoth}},
      {{"NumpadDecimal", "."}, KeyPress{'.', scan::kDel, kNum}},
      {{"NumpadEnter", "Enter"}, KeyPress{'\r', 0x1C, kNum}},
      // Keys without a place, as a phone's keyboard sends them.
      {{"", "a"}, KeyPress{'a', 0x1E, kNum}},
      {{"", "A"}, KeyPress{'A', 0x1E, kNum | kShiftBoth}},
      {{"", "5"}, KeyPress{'5', 0x06, kNum}},
      {{"", "Enter"}, KeyPress{'\r', 0x1C, kNum}},
      {{"Unidentified", "Escape"}, KeyPress{27, 0x01, kNum}},
      // Nothing: the page's own F12, NumLock itself, keys the PC did not have, other text.
      {{"F12", "F12"}, std::nullopt},
      {{"", "F12"}, std::nullopt},
      {{"NumLock", "NumLock"}, std::nullopt},
      {{"MetaLeft", "Meta"}, std::nullopt},
      {{"", "\xc3\xa9"}, std::nullopt},
      {{"Digit1", "1", false, true}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyPressForBrowserKey(c.key), c.press)
        << c.key.code << " " << c.key.key << " shift " << c.key.shift << " ctrl " << c.key.ctrl
        << " alt " << c.key.alt << " numlock " << c.key.numlock;
  }
}

}  // namespace
}  // namespace pelmo
