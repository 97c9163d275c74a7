#pragma once

#include "device/console.h"

namespace pelmo {

// How the label texts end: the S-graph writes them in place; the transmit toggle ends the peak
// label (and, transmitting, the blanks after the average) with a newline.
enum class LabelEnding { kInPlace, kNewline };

// The meter box's labels at rows 3 to 5, column 54: "Pwr Out = W" and the rest in light red
// while transmitting (then 8 blanks at row 4, column 71 over the tail of the average, which in
// watts needs fewer characters), "S-Meter = S" and the rest in yellow while receiving. Leaves the
// colours at white on blue.
void WriteMeterLabels(Console& console, bool transmitting, LabelEnding ending);

// Whether the meter box shows the labels of this direction (the first label, at row 3).
bool ShowsMeterLabels(const Console& console, bool transmitting);

}  // namespace pelmo
