#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "device/console.h"
#include "device/key_press.h"

namespace pelmo {

// What a line input takes besides printable characters.
struct LineInputRules {
  // The most characters the line holds (the station information 63, a date filter 8, a scan
  // description 39). The input also stops short of row 25, so it can never scroll the screen.
  size_t max_length = 0;
  // A line with a comma would not be one item of a record (the station information): it is
  // refused with a beep and asked for again. Where the line goes into a quoted field on its own
  // (a scan description), a comma is harmless and taken.
  bool refuse_comma = false;
};

// The key wait of the screen the input is on; it polls the radio on every pass, so the status
// area stays live while the operator types.
using LineKeyWait = std::function<Key()>;

// The one-line input of the program's entry fields: `prompt` and "? " written at the cursor,
// then one line read key by key from `wait_for_key` and echoed at the cursor. Backspace erases
// the last character, Enter ends the line. A double quote is never taken (it would end the
// quoted field the line is stored in): it beeps and is not echoed, as are keys beyond the
// length and other control keys. Returns the line without its leading and trailing blanks.
std::string InputLine(Console& console, std::string_view prompt, const LineInputRules& rules,
                      const LineKeyWait& wait_for_key);

// Shown behind the prompt when a line with a comma was refused, until the next key.
inline constexpr std::string_view kNoCommaNotice = "(no commas)";

}  // namespace pelmo
