#pragma once

// How the screen's picture reaches the pages: each change as the few bytes that carry it
// exactly. Most of what changes on pelmo's screens is text (a digit of a frequency, the clock),
// which goes as the cells' characters and colours for the page to draw with the font it was sent
// once; what lines were drawn over (the S-graph's bars) goes as runs of pixels of the smallest
// rectangle that holds the change, or as a PNG where that is smaller. doc/web-protocol.md has the
// messages' bytes.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "device/screen_model.h"

namespace pelmo {

// The first byte of a binary message to the pages.
inline constexpr uint8_t kPngAreaKind = 1;
inline constexpr uint8_t kTextCellsKind = 3;
inline constexpr uint8_t kPixelRunsKind = 4;
inline constexpr uint8_t kFontKind = 5;

// A rectangle of the picture in pixels.
struct PictureArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureArea&, const PictureArea&) = default;
};

// The text grid of one moment, row by row from the top.
using CellGrid = std::array<Cell, static_cast<size_t>(ScreenModel::kRows) * ScreenModel::kCols>;
CellGrid CellsOf(const ScreenModel& screen);

// The parts of the picture that differ between `before` and `after` (both kWidth x kHeight
// palette indices), as a few rectangles on whole cells that together hold every changed cell:
// one for each run of rows with changes, split where a wide band of unchanged columns lies
// between changes. Empty when nothing changed.
std::vector<PictureArea> ChangedAreas(std::span<const uint8_t> before,
                                      std::span<const uint8_t> after);

// Kind 1: x, y, width, height (little-endian), then the PNG of exactly those pixels of
// `picture`, in the F12 picture's colours.
std::vector<uint8_t> PngAreaMessage(std::span<const uint8_t> picture, const PictureArea& area);
// Kind 4: x, y, width, height, then the area's pixels row by row as runs of one colour.
std::vector<uint8_t> PixelRunsMessage(std::span<const uint8_t> picture, const PictureArea& area);
// Kind 5: the cell's width and height, the 16 colours, then the 256 characters' rows.
std::vector<uint8_t> FontMessage();

// The messages that take a page's picture from `before` to `after`, where `cells` is the text
// grid `after` was drawn from: at most one kind 3 message with every changed cell whose pixels
// are just its character, then one kind 4 or kind 1 message (the smaller) for each area of the
// rest. Nothing when the pictures are the same.
std::vector<std::vector<uint8_t>> ChangeMessages(std::span<const uint8_t> before,
                                                 std::span<const uint8_t> after,
                                                 const CellGrid& cells);

}  // namespace pelmo
