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

// The pixels just around a cell, where a line may go on into the next cell: the columns left and
// right of it (top down) and the rows above and below it (left to right); -1 off the screen.
struct CellSurround {
  std::array<int, ScreenModel::kCellHeight> left;
  std::array<int, ScreenModel::kCellHeight> right;
  std::array<int, ScreenModel::kCellWidth> above;
  std::array<int, ScreenModel::kCellWidth> below;
};

// The one terminal character that reads best for a cell's pixels: the most frequent colour is
// the background, the next one the foreground; a picture that is exactly a glyph of the font is
// that character, thin lines become box-drawing characters, specks braille dots and everything
// else the nearest block element. The surround tells a line along the cell's edge that meets a
// crossing line (a tee) from one that turns there (a corner).
TerminalCell ClassifyCellPixels(const CellPixels& pixels, const CellSurround* surround = nullptr);

// What the terminal shows for a cell of the screen: its character, unless lines were drawn
// over it in graphics mode, then its pixels classified.
TerminalCell TerminalCellFor(const ScreenModel& screen, int row, int col);

}  // namespace pelmo
