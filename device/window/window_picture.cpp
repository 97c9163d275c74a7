/*
 * Places the picture in a window and paints it there. PictureRectFor picks the scale and the
 * centred corner, and DrawScaledPicture fills that rectangle only, leaving the border's pixels
 * untouched.
 */
#include "device/window/window_picture.h"

#include <algorithm>

#include "device/screen_model.h"

namespace pelmo {

int PictureRect::width() const { return ScreenModel::kWidth * scale; }
int PictureRect::height() const { return ScreenModel::kHeight * scale; }

int LargestScaleThatFits(int width, int height) {
  return std::max(1, std::min(width / ScreenModel::kWidth, height / ScreenModel::kHeight));
}

// A 1300x800 window gives scale 2 (1300/640 and 800/350 both round down to 2), so x is
// (1300-1280)/2 = 10 and y is (800-700)/2 = 50. In a window smaller than the picture the corner
// stays at 0.
PictureRect PictureRectFor(int width, int height) {
  PictureRect rect;
  rect.scale = LargestScaleThatFits(width, height);
  rect.x = std::max(0, (width - rect.width()) / 2);
  rect.y = std::max(0, (height - rect.height()) / 2);
  return rect;
}

void DrawScaledPicture(std::span<const uint8_t> picture, const std::array<uint32_t, 16>& colours,
                       const PictureRect& rect, uint32_t* buffer, int pitch_pixels, int width,
                       int height) {
  const int scale = rect.scale;
  // A picture scaled up always fits; only one at its own size can be cut by a small window.
  const int shown_cols = std::clamp((width - rect.x) / scale, 0, ScreenModel::kWidth);
  const int shown_rows = std::clamp((height - rect.y) / scale, 0, ScreenModel::kHeight);
  for (int y = 0; y < shown_rows; ++y) {
    const uint8_t* source = picture.data() + static_cast<size_t>(y) * ScreenModel::kWidth;
    // Lines are pitch_pixels apart, which may be more than the visible width.
    uint32_t* first_line =
        buffer + static_cast<ptrdiff_t>(rect.y + y * scale) * pitch_pixels + rect.x;
    uint32_t* out = first_line;
    for (int x = 0; x < shown_cols; ++x) {
      // The mask keeps the index inside the 16 colours whatever the picture byte holds.
      const uint32_t colour = colours[source[x] & 15];
      for (int i = 0; i < scale; ++i) *out++ = colour;
    }
    // The other lines of a scaled row are copies of its first.
    for (int line = 1; line < scale; ++line) {
      std::copy_n(first_line, shown_cols * scale,
                  first_line + static_cast<ptrdiff_t>(line) * pitch_pixels);
    }
  }
}

}  // namespace pelmo
