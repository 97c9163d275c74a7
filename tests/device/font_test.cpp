#include "device/font.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pelmo {
namespace {

// Cells of the IBM EGA character ROM, row 0 at the top, bit 7 the leftmost pixel.
TEST(Font, GlyphsMatchTheEgaRomBitForBit) {
  struct Case {
    uint8_t ch;
    Glyph rows;
  };
  const Case cases[] = {
      {'A', {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00}},
      {0xC9, {0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x30, 0x37, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36}},
      {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {' ', {}},
      {0x00, {}},
      {0xFF, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FontGlyph(c.ch), c.rows) << int(c.ch);
}

// Box lines must meet across cells: the double rule's two lines run on the same pixel rows as
// the top corner's, and the single vertical sits in the same columns from top to bottom.
TEST(Font, BoxDrawingLinesJoinAcrossCells) {
  const Glyph& corner = FontGlyph(0xC9);      // double down and right
  const Glyph& horizontal = FontGlyph(0xCD);  // double horizontal
  for (size_t y = 0; y < 14; ++y) {
    EXPECT_EQ((corner[y] & 0x01) != 0, horizontal[y] == 0xFF) << "row " << y;
  }
  const Glyph& vertical = FontGlyph(0xB3);  // single vertical
  EXPECT_TRUE(std::all_of(vertical.begin(), vertical.end(),
                          [&](uint8_t row) { return row == vertical[0] && row != 0; }));
}

// Every character but the three blanks has a picture, so no code point was left unmapped.
TEST(Font, OnlyTheBlanksAreEmpty) {
  for (int ch = 0; ch < 256; ++ch) {
    const Glyph& glyph = FontGlyph(static_cast<uint8_t>(ch));
    const bool empty = std::all_of(glyph.begin(), glyph.end(), [](uint8_t r) { return r == 0; });
    EXPECT_EQ(empty, ch == 0 || ch == ' ' || ch == 0xFF) << ch;
  }
}

}  // namespace
}  // namespace pelmo
