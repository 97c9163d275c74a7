#pragma once

#include "device/console.h"

namespace pelmo {

// A box of the graphics screen: its top-left corner and how far its outline reaches right and
// down from there, in pixels.
struct BoxPlace {
  int x;
  int y;
  int width_px;
  int height_px;
};

// The outline in red, and a dark grey shadow one pixel outside it along the lower and right edges
// (the main screen's VFO and meter boxes, the memory view's data box).
void DrawShadowedBox(Console& console, const BoxPlace& box);

}  // namespace pelmo
