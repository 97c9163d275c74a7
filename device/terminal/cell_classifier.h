#pragma once

#include <array>
#include <cstdint>

#include "device/screen_model.h"

namespace pelmo {

// What one terminal cell shows: a Unicode character in two of the 16 EGA colours.
struct TerminalCell {
  char32_t glyph = U' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

// The 8x14 pixels of one character cell, row by row, as palette indices.
using CellPixels = std::array<uint8_t, ScreenModel::kCellWidth * ScreenModel::kCellHeight>;

// The pixels just around a cell, where a line may go on into the next cell or be the other part
// of a line that straddles the cell's edge: kSurroundDepth pixel columns left and right of it
// (each top down, the nearest first) and as many rows above and below it (each left to right);
// -1 off the screen.
inline constexpr int kSurroundDepth = ScreenModel::kLookAcrossEdge;
struct CellSurround {
  using Column = std::array<int, ScreenModel::kCellHeight>;
  using Row = std::array<int, ScreenModel::kCellWidth>;
  std::array<Column, kSurroundDepth> left;
  std::array<Column, kSurroundDepth> right;
  std::array<Row, kSurroundDepth> above;
  std::array<Row, kSurroundDepth> below;
};

// The one terminal character that reads best for a cell's pixels: the most frequent colour is
// the background, the next one the foreground; a picture that is exactly a glyph of the font is
// that character, thin lines become box-drawing characters, specks braille dots and everything
// else the nearest block element. The surround tells a line along the cell's edge that meets a
// crossing line (a tee) from one that turns there (a corner), and gives a line that straddles
// the edge to the one of the two cells that holds most of it.
TerminalCell ClassifyCellPixels(const CellPixels& pixels, const CellSurround* surround = nullptr);

// What the terminal shows for a cell of the screen: its character where it can, else its pixels
// classified (the rule is written out where it is made, in cell_classifier.cpp).
TerminalCell TerminalCellFor(const ScreenModel& screen, int row, int col);

}  // namespace pelmo
