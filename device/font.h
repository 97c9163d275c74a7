#pragma once

#include <array>
#include <cstdint>

namespace pelmo {

// The 8x14 code-page-437 font (IBM EGA face). Row 0 is the top; bit 7 is the leftmost pixel.
using Glyph = std::array<uint8_t, 14>;
const Glyph& FontGlyph(uint8_t ch);

}  // namespace pelmo
