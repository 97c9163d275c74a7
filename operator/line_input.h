#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "device/console.h"

namespace pelmo {

// What a line input takes.
struct LineInputRules {
  // The most characters the line may hold, so that no input reaches row 25 and scrolls.
  size_t max_chars = 0;
  // A line with a comma would read as two items: refused, and the line asked for again.
  bool refuse_comma = false;
};

// The console's field input: the prompt and "? " written at the cursor, then one line read key
// by key through `wait_for_key` (which polls the radio between keys), echoed behind the prompt;
// Backspace takes the last character back, Enter ends the line. A double quote is refused with a
// Beep and never echoed (a record's quoted field could not hold it). Other control keys are
// passed over. Returns the line without its leading and trailing blanks.
std::string LineInput(Console& console, const std::function<char()>& wait_for_key,
                      std::string_view prompt, const LineInputRules& rules);

}  // namespace pelmo
