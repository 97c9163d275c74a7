#include "device/font.h"

namespace pelmo {
namespace {

// One glyph a character, in code-page-437 order, converted from the TrueType face at build time.
constexpr std::array<Glyph, 256> kGlyphs = {{
#include "device/font_glyphs.inc"
}};

}  // namespace

const Glyph& FontGlyph(uint8_t ch) { return kGlyphs[ch]; }

}  // namespace pelmo
