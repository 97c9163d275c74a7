#include "device/web/web_keys.h"

#include <algorithm>
#include <array>

#include "device/pc_keyboard.h"

namespace pelmo {
namespace {

using R = BrowserKeyRow;

// The keys the program reads, by KeyboardEvent.code. Shift, Ctrl, Alt and the lock keys other
// than NumLock are modifiers, not keys; F12 stays with the page.
constexpr std::array kRows = {
    // The letters, row by row as they lie on the keyboard.
    R{"KeyQ", 20, 0x10, false, 'q', 'Q'},
    R{"KeyW", 26, 0x11, false, 'w', 'W'},
    R{"KeyE", 8, 0x12, false, 'e', 'E'},
    R{"KeyR", 21, 0x13, false, 'r', 'R'},
    R{"KeyT", 23, 0x14, false, 't', 'T'},
    R{"KeyY", 28, 0x15, false, 'y', 'Y'},
    R{"KeyU", 24, 0x16, false, 'u', 'U'},
    R{"KeyI", 12, 0x17, false, 'i', 'I'},
    R{"KeyO", 18, 0x18, false, 'o', 'O'},
    R{"KeyP", 19, 0x19, false, 'p', 'P'},
    R{"KeyA", 4, 0x1E, false, 'a', 'A'},
    R{"KeyS", 22, 0x1F, false, 's', 'S'},
    R{"KeyD", 7, 0x20, false, 'd', 'D'},
    R{"KeyF", 9, 0x21, false, 'f', 'F'},
    R{"KeyG", 10, 0x22, false, 'g', 'G'},
    R{"KeyH", 11, 0x23, false, 'h', 'H'},
    R{"KeyJ", 13, 0x24, false, 'j', 'J'},
    R{"KeyK", 14, 0x25, false, 'k', 'K'},
    R{"KeyL", 15, 0x26, false, 'l', 'L'},
    R{"KeyZ", 29, 0x2C, false, 'z', 'Z'},
    R{"KeyX", 27, 0x2D, false, 'x', 'X'},
    R{"KeyC", 6, 0x2E, false, 'c', 'C'},
    R{"KeyV", 25, 0x2F, false, 'v', 'V'},
    R{"KeyB", 5, 0x30, false, 'b', 'B'},
    R{"KeyN", 17, 0x31, false, 'n', 'N'},
    R{"KeyM", 16, 0x32, false, 'm', 'M'},
    // The digit row.
    R{"Digit1", 30, 0x02, false, '1', '!'},
    R{"Digit2", 31, 0x03, false, '2', '@'},
    R{"Digit3", 32, 0x04, false, '3', '#'},
    R{"Digit4", 33, 0x05, false, '4', '$'},
    R{"Digit5", 34, 0x06, false, '5', '%'},
    R{"Digit6", 35, 0x07, false, '6', '^'},
    R{"Digit7", 36, 0x08, false, '7', '&'},
    R{"Digit8", 37, 0x09, false, '8', '*'},
    R{"Digit9", 38, 0x0A, false, '9', '('},
    R{"Digit0", 39, 0x0B, false, '0', ')'},
    // Editing keys.
    R{"Escape", 41, 0x01, false, 27, 27},
    R{"Backspace", 42, 0x0E, false, 8, 8},
    R{"Tab", 43, 0x0F, false, 9, 9},
    R{"Enter", 40, 0x1C, false, 13, 13},
    R{"Space", 44, 0x39, false, ' ', ' '},
    // Punctuation. A browser names the ISO keyboard's key beside Enter "Backslash" too.
    R{"Minus", 45, 0x0C, false, '-', '_'},
    R{"Equal", 46, 0x0D, false, '=', '+'},
    R{"BracketLeft", 47, 0x1A, false, '[', '{'},
    R{"BracketRight", 48, 0x1B, false, ']', '}'},
    R{"Semicolon", 51, 0x27, false, ';', ':'},
    R{"Quote", 52, 0x28, false, '\'', '"'},
    R{"Backquote", 53, 0x29, false, '`', '~'},
    R{"Backslash", 49, 0x2B, false, '\\', '|'},
    R{"Comma", 54, 0x33, false, ',', '<'},
    R{"Period", 55, 0x34, false, '.', '>'},
    R{"Slash", 56, 0x35, false, '/', '?'},
    R{"IntlBackslash", 100, 0x56, false, '\\', '|'},
    // Function keys.
    R{"F1", 58, scan::kF1},
    R{"F2", 59, scan::kF2},
    R{"F3", 60, scan::kF3},
    R{"F4", 61, scan::kF4},
    R{"F5", 62, scan::kF5},
    R{"F6", 63, scan::kF6},
    R{"F7", 64, scan::kF7},
    R{"F8", 65, scan::kF8},
    R{"F9", 66, scan::kF9},
    R{"F10", 67, scan::kF10},
    R{"F11", 68, scan::kF11},
    // The separate cursor block: the step keys among them.
    R{"Insert", 73, scan::kIns, true},
    R{"Delete", 76, scan::kDel, true},
    R{"Home", 74, scan::kHome, true},
    R{"End", 77, scan::kEnd, true},
    R{"PageUp", 75, scan::kPgUp, true},
    R{"PageDown", 78, scan::kPgDn, true},
    R{"ArrowUp", 82, scan::kUp, true},
    R{"ArrowDown", 81, scan::kDown, true},
    R{"ArrowLeft", 80, scan::kLeft, true},
    R{"ArrowRight", 79, scan::kRight, true},
    // The keypad: its digit keys are the PC's cursor keys too, without the cursor-block mark.
    R{"Numpad7", 95, scan::kHome, false, '7', '7'},
    R{"Numpad8", 96, scan::kUp, false, '8', '8'},
    R{"Numpad9", 97, scan::kPgUp, false, '9', '9'},
    R{"Numpad4", 92, scan::kLeft, false, '4', '4'},
    R{"Numpad5", 93, 0x4C, false, '5', '5'},
    R{"Numpad6", 94, scan::kRight, false, '6', '6'},
    R{"Numpad1", 89, scan::kEnd, false, '1', '1'},
    R{"Numpad2", 90, scan::kDown, false, '2', '2'},
    R{"Numpad3", 91, scan::kPgDn, false, '3', '3'},
    R{"Numpad0", 98, scan::kIns, false, '0', '0'},
    R{"NumpadDecimal", 99, scan::kDel, false, '.', '.'},
    R{"NumpadSubtract", 86, 0x4A, false, '-', '-'},
    R{"NumpadAdd", 87, 0x4E, false, '+', '+'},
    R{"NumpadMultiply", 85, 0x37, false, '*', '*'},
    R{"NumpadDivide", 84, 0x35, false, '/', '/'},
    R{"NumpadEnter", 88, 0x1C, false, 13, 13},
};

bool IsLetter(uint8_t ch) { return ch >= 'a' && ch <= 'z'; }

// The keypad's digit and point keys, which NumLock turns from cursor keys into characters.
bool IsNumLockKey(const BrowserKeyRow& row) {
  return row.code.starts_with("Numpad") &&
         ((row.plain >= '0' && row.plain <= '9') || row.plain == '.');
}

// A letter typed in the other case than Shift gives was typed with CapsLock on.
bool CapsLockShown(const BrowserKey& key, const BrowserKeyRow& row) {
  if (!IsLetter(row.plain) || key.key.size() != 1) return false;
  const char typed = key.key[0];
  const bool upper = typed >= 'A' && typed <= 'Z';
  const bool lower = typed >= 'a' && typed <= 'z';
  return (upper || lower) && upper != key.shift;
}

std::optional<KeyPress> PressOfRow(const BrowserKey& key, const BrowserKeyRow& row) {
  const PcKeyPlace place{row.scan,    row.cursor_block,  row.plain,
                         row.shifted, IsNumLockKey(row), row.code == "Tab"};
  return PcKeyPress(place, {key.shift, key.ctrl, key.alt, key.numlock, CapsLockShown(key, row)});
}

// A key without a place: the named keys by their name (a browser names them as their codes),
// a printable character by the US key that types it.
std::optional<KeyPress> PressOfTypedKey(const BrowserKey& key) {
  if (const BrowserKeyRow* named = BrowserKeyRowFor(key.key);
      named != nullptr && key.key.size() > 1) {
    return PressOfRow(key, *named);
  }
  if (key.key.size() != 1 || key.key[0] < ' ' || key.key[0] > '~') return std::nullopt;
  const auto ch = static_cast<uint8_t>(key.key[0]);
  for (const BrowserKeyRow& row : kRows) {
    if (row.code.starts_with("Numpad")) continue;
    if (row.plain == ch || row.shifted == ch) {
      BrowserKey typed = key;
      typed.shift = row.plain != ch;
      if (IsLetter(row.plain)) typed.key = key.key;
      return PressOfRow(typed, row);
    }
  }
  return std::nullopt;
}

}  // namespace

const BrowserKeyRow* BrowserKeyRowFor(std::string_view code) {
  const auto row = std::find_if(kRows.begin(), kRows.end(),
                                [&](const BrowserKeyRow& r) { return r.code == code; });
  return row == kRows.end() ? nullptr : &*row;
}

std::span<const BrowserKeyRow> BrowserKeyRows() { return kRows; }

std::optional<KeyPress> KeyPressForBrowserKey(const BrowserKey& key) {
  if (key.code == "F12" || key.code == "NumLock") return std::nullopt;
  if (const BrowserKeyRow* row = BrowserKeyRowFor(key.code)) return PressOfRow(key, *row);
  if (key.code.empty() || key.code == "Unidentified") return PressOfTypedKey(key);
  return std::nullopt;
}

}  // namespace pelmo
