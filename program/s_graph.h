#pragma once

#include "device/console.h"

namespace pelmo {

// The last S-graph column; the pass after it clears the lower area and starts again at 0.
inline constexpr int kGraphColumns = 605;

// One S-graph step of the main loop: the lower-area texts and meter labels, one bar for the
// current meter reading at column graph_x, then the grid and its legend drawn over the bars.
void GraphStep(Console& console, int& graph_x, bool transmitting, double meter_reading);

}  // namespace pelmo
