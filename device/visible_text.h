#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmo {

// Outside text (a field of a station file, a path, an option's value) as it may stand inside a
// message printed on the user's terminal: control characters shown as ^X (^[ for ESC, ^? for
// DEL), bytes of the upper half as \xHH, and at most `max_chars` characters of it, "..." marking
// a cut. A field holding escape sequences then cannot retitle the window or switch screens, and
// a 10 MB field cannot flood the terminal.
inline constexpr size_t kVisibleTextMaxChars = 60;
std::string VisibleText(std::string_view text, size_t max_chars = kVisibleTextMaxChars);

}  // namespace pelmo
