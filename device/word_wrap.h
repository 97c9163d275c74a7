#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// `text` broken into lines of at most `width` characters (one byte a character: ASCII text),
// at the blanks between words. The blanks where a line breaks are dropped; those inside a line
// stay as they were. A word longer than the width is cut hard, on lines of its own. A width of
// 0 counts as 1.
std::vector<std::string> WordWrap(std::string_view text, size_t width);

}  // namespace pelmo
