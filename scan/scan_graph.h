#pragma once

#include <string_view>

#include "device/console.h"
#include "scan/scan_digits.h"

namespace pelmo {

// The scan graph: an S-meter bar per scan step over the lower area, from column 17 to 615 on the
// base line y 332, frequency marks every 50 bars, the S-pause threshold line, the frequency
// down the left (and, when the graph is full, the right) edge, the blinking box around the main
// VFO, and the texts of a running scan. Everything is drawn over what the screen holds; only
// ClearLowerArea takes it away. The engine decides when each piece is drawn.

inline constexpr int kScanGraphBaseY = 332;
// scan_graph_x at a graph start, and the value at which the graph is full (599 bars).
inline constexpr int kScanGraphFirstX = 17;
inline constexpr int kScanGraphFullX = 617;
// The text columns the frequency is written down at a graph start and when the graph is full.
inline constexpr int kStartDigitColumn = 1;
inline constexpr int kFullDigitColumn = 78;
// The box colours: red while the scan menu waits and on the first half of a blink.
inline constexpr int kBoxRed = 4;
inline constexpr int kBoxLightRed = 12;

// The graph's own state, one for a call of the scan: the engine hands scan_graph_x to
// ClearLowerArea as its graph column.
struct ScanGraph {
  int scan_graph_x = 0;  // the column of the next bar
  int blink_count = 0;
};

// How the box blinks: while stepping, 4 steps red and 4 light red; while pausing (the S-pause
// and the wait screen), 5 loop passes of each.
enum class BlinkRhythm { kStep, kPause };

// The range a scan runs over, as the status line shows it.
struct ScanRangeDigits {
  FrequencyDigits start_digits;
  FrequencyDigits stop_digits;
  StepDigits step_digits;
};

// The outline from (5, 19) to (380, 77) around the main VFO area, in the given colour.
void DrawTopBox(Console& console, int colour);

// One beat of the box's blink: red for the first beats of a round, light red for the rest.
void BlinkTopBox(Console& console, ScanGraph& graph, BlinkRhythm rhythm);

// Row 25 while the scan steps: the range, the increment and "Press <SP> to Pause".
void WriteScanStatus(Console& console, const ScanRangeDigits& range);

// The seven current digits down a text column, rows 15 to 23, with the two points at rows 17
// and 21: kStartDigitColumn at a graph start, kFullDigitColumn when the graph is full.
void WriteDigitColumn(Console& console, const CurrentDigits& current_digits, int column);

// A new graph: the pen to (17, 332), scan_graph_x 17 and the frequency down column 1.
void StartGraph(Console& console, ScanGraph& graph, const CurrentDigits& current_digits);

// The bar of one step, with the pen standing on the base line at the column just used: green
// 0.57 x meter_reading pixels up, then a red cap of 0.01 x meter_reading pixels, each rounded.
void DrawBar(Console& console, double meter_reading);

// After the pen moved on: when scan_graph_x is one of the mark columns (67, 117, ... 567), a
// line in the text colour up from the base line, higher and lower in turn, and the frequency the
// radio reported (main_freq_text) over it at row 13 or 14, followed by a newline.
void DrawFrequencyMark(Console& console, const ScanGraph& graph, std::string_view main_freq_text);

// The S-pause threshold (pause_threshold, in meter units) as a cyan line across the graph at
// y = 332 - 0.58 x threshold, rounded; then the pen back to (scan_graph_x, 332), which leaves a
// dot in the text colour there.
void DrawThresholdLine(Console& console, const ScanGraph& graph, int pause_threshold);

// The top right of a file scan, rows 9 to 11 from column 52: the file, "Entry #" with
// entry_index (the entries read before this one) and "Pass =" with pass_index + 1, then the
// description. Returns entry_index + 1, the count of entries read with this one.
int WriteEntryLines(Console& console, std::string_view scan_file_name, int entry_index,
                    int pass_index, std::string_view description);

// A later pass over the same entry writes only its number: pass_index + 1 at row 10, column 73.
void WritePassNumber(Console& console, int pass_index);

// Blanks what the entry lines wrote, rows 9 to 11 from column 52 to the right edge: the titles
// written there afterwards are shorter.
void ClearEntryLines(Console& console);

}  // namespace pelmo
