#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pelmo {

// Where the 640x350 picture lies in a window: scaled by a whole factor, centred, the rest of
// the window a black border (letterbox).
struct PictureRect {
  int x = 0;
  int y = 0;
  int scale = 1;
  int width() const;
  int height() const;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// The largest whole factor by which the picture fits into width x height pixels; 1 when even
// the picture itself does not fit (it is then cut at the right and bottom).
int LargestScaleThatFits(int width, int height);

// The picture's place in a window of width x height pixels.
PictureRect PictureRectFor(int width, int height);

// Draws the picture (640x350 palette indices) into a 32-bit pixel buffer of a window, each
// pixel a square of rect.scale pixels (nearest neighbour), at the rect's place; `colours` are
// the 16 palette colours in the buffer's pixel format. Pixels beyond the buffer's width x
// height are left out.
void DrawScaledPicture(std::span<const uint8_t> picture, const std::array<uint32_t, 16>& colours,
                       const PictureRect& rect, uint32_t* buffer, int pitch_pixels, int width,
                       int height);

}  // namespace pelmo
