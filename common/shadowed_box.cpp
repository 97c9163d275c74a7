#include "common/shadowed_box.h"

#include <string>

#include "device/ega_colours.h"

namespace pelmo {

void DrawShadowedBox(Console& console, const BoxPlace& box) {
  const std::string width = std::to_string(box.width_px);
  const std::string height = std::to_string(box.height_px);
  console.SetPoint(box.x, box.y, ega::kRed);
  console.Draw("d" + height + " r" + width + " u" + height + " l" + width);
  // From just below the lower left corner: along the bottom, up the right side and back down one
  // pixel further out.
  console.SetPoint(box.x + 1, box.y + box.height_px + 1, ega::kDarkGrey);
  console.Draw("r" + width + " u" + height + " r1 d" + std::to_string(box.height_px + 1) + " l" +
               width);
}

}  // namespace pelmo
