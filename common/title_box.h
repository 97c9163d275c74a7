#pragma once

#include <string_view>

#include "device/console.h"

namespace pelmo {

// The title box of the lower area's functions: three texts at rows 9, 10 and 11, column 52,
// written in place (most are 22 characters; a few titles are 24 and reach column 75).
inline constexpr std::string_view kBlankTitle = "                      ";
void WriteTitleBox(Console& console, std::string_view row9, std::string_view row10,
                   std::string_view row11);

}  // namespace pelmo
