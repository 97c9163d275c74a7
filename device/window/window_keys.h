#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>

#include "device/key_press.h"

namespace pelmo {

// The PC's shift-state byte from SDL's modifier state (KMOD_ bits): 3 for either Shift, 4 Ctrl,
// 8 Alt, 0x20 NumLock on, 0x40 CapsLock on, and 0x80 for a key of the separate cursor block.
uint8_t PcShiftState(uint16_t sdl_mod, bool cursor_block);

// The press a window key makes on the PC keyboard, with its scan code, its character (US layout,
// as the scancode table gives it) and the shift state; nothing for a key the program does not
// read or one that makes no press on the PC (NumLock itself, Ctrl with a digit). As the PC's
// BIOS did: the keypad's digits are digits when NumLock and Shift differ and cursor keys
// otherwise; Ctrl makes control characters of the letters; Alt makes every character key an
// extended key (the digit row with the BIOS's own codes 0x78 to 0x83); Shift+Tab is extended
// key 15. The step keys' events match on scan code and shift state alone, so a cursor-block PgUp
// with NumLock on and nothing else held is exactly {0, 0x49, 0xA0}.
std::optional<KeyPress> KeyPressFor(SDL_Scancode scancode, uint16_t sdl_mod);

// What a press of one of the six step keys of the cursor block (Ins, Del, Home, End, PgUp, PgDn)
// tells the user about the lock keys: the step keys act only with NumLock on and CapsLock off,
// which a laptop keyboard shows nowhere. kNotAStepKey for any other press.
enum class StepKeyLocks { kNotAStepKey, kReady, kNumLockOff, kCapsLockOn };
StepKeyLocks StepKeyLocksOf(const KeyPress& key);

}  // namespace pelmo
