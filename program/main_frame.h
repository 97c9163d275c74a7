#pragma once

#include "device/console.h"

namespace pelmo {

// Draws the fixed part of the main screen on a fresh graphics screen: the labels, the main VFO,
// sub VFO and meter boxes with their shadows. The value fields fill in on the next poll.
void DrawMainFrame(Console& console);

}  // namespace pelmo
