#pragma once

#include "device/console.h"

namespace pelmo {

// Blanks rows 13 to 25 (a blank clears its whole cell, so graphs and box lines go too), sounds
// the two clicks and sets the caller's graph column counter back to 0.
void ClearLowerArea(Console& console, int& graph_column);

}  // namespace pelmo
