#include "scan/scan_graph.h"

#include <array>
#include <cctype>
#include <string>

#include "device/ascii_text.h"
#include "device/number_text.h"

namespace pelmo {

namespace {

constexpr double kBarPixelsPerUnit = 0.57;
constexpr double kCapPixelsPerUnit = 0.01;
// The threshold line's factor differs from the bar's: a bar at the threshold ends just below it.
constexpr double kThresholdPixelsPerUnit = 0.58;

struct BlinkRow {
  BlinkRhythm rhythm;
  int light_above;  // light red once blink_count is above this
  int reset_above;  // and the round starts again once it is above this
};

constexpr std::array<BlinkRow, 2> kBlinkRows = {{
    {BlinkRhythm::kStep, 4, 7},
    {BlinkRhythm::kPause, 5, 9},
}};

// Rows of the frequency written down a column: a digit of current_digits, or the point.
struct DigitRow {
  int row;
  int digit;  // index into current_digits, or kPoint
};
constexpr int kPoint = -1;
constexpr std::array<DigitRow, 9> kDigitRows = {{
    {15, 0},
    {16, 1},
    {17, kPoint},
    {18, 2},
    {19, 3},
    {20, 4},
    {21, kPoint},
    {22, 5},
    {23, 6},
}};

// A frequency mark every 50 columns; the long and the short lines alternate, and so do the
// label rows, so that neighbouring labels never overlap.
struct MarkRow {
  int x;
  std::string_view line;
  int label_row;
  int label_col;
};
constexpr std::array<MarkRow, 11> kMarks = {{
    {67, "u151", 13, 6},
    {117, "u138", 14, 13},
    {167, "u151", 13, 19},
    {217, "u138", 14, 25},
    {267, "u151", 13, 31},
    {317, "u138", 14, 37},
    {367, "u151", 13, 44},
    {417, "u138", 14, 49},
    {467, "u151", 13, 56},
    {517, "u138", 14, 62},
    {567, "u151", 13, 68},
}};

// The entry lines of a file scan stand at the top right, from column 52 to the right edge.
constexpr int kScreenCols = 80;
constexpr int kEntryLinesCol = 52;
constexpr size_t kEntryLinesWidth = kScreenCols - kEntryLinesCol + 1;
// Where a later pass writes its number.
constexpr int kPassNumberCol = 73;

const BlinkRow& BlinkRowOf(BlinkRhythm rhythm) {
  for (const BlinkRow& row : kBlinkRows) {
    if (row.rhythm == rhythm) return row;
  }
  return kBlinkRows[0];
}

}  // namespace

void DrawTopBox(Console& console, int colour) {
  console.SetPoint(5, 19, colour);
  console.Draw("d58 r375 u58 l375");
}

void BlinkTopBox(Console& console, ScanGraph& graph, BlinkRhythm rhythm) {
  const BlinkRow& row = BlinkRowOf(rhythm);
  graph.blink_count += 1;
  if (graph.blink_count > row.light_above) {
    DrawTopBox(console, kBoxLightRed);
    if (graph.blink_count > row.reset_above) graph.blink_count = 0;
  } else {
    DrawTopBox(console, kBoxRed);
  }
}

void WriteScanStatus(Console& console, const ScanRangeDigits& range) {
  console.WriteAt(25, 1,
                  "   Scan From: " + FrequencyText(range.start_digits) +
                      "   To: " + FrequencyText(range.stop_digits) + "  Inc: .0" +
                      StepDigitsText(range.step_digits) + "    Press <SP> to Pause   ");
}

void WriteDigitColumn(Console& console, const CurrentDigits& current_digits, int column) {
  for (const DigitRow& row : kDigitRows) {
    console.WriteAt(row.row, column,
                    row.digit == kPoint ? " ." : NumberText(current_digits[row.digit]));
  }
}

void StartGraph(Console& console, ScanGraph& graph, const CurrentDigits& current_digits) {
  console.SetPoint(kScanGraphFirstX, kScanGraphBaseY);
  graph.scan_graph_x = kScanGraphFirstX;
  WriteDigitColumn(console, current_digits, kStartDigitColumn);
}

void DrawBar(Console& console, double meter_reading) {
  const std::array<DrawVariable, 2> lengths = {{
      {"bar", meter_reading * kBarPixelsPerUnit},
      {"cap", meter_reading * kCapPixelsPerUnit},
  }};
  // Green (2) for the bar, red (4) for its cap.
  console.Draw("C2U=bar;C4U=cap;", lengths);
}

void DrawFrequencyMark(Console& console, const ScanGraph& graph, std::string_view main_freq_text) {
  for (const MarkRow& mark : kMarks) {
    if (mark.x != graph.scan_graph_x) continue;
    console.SetPoint(mark.x, kScanGraphBaseY);
    console.Draw(mark.line);
    console.Locate(mark.label_row, mark.label_col);
    console.PutText(main_freq_text, true);
    return;
  }
}

void DrawThresholdLine(Console& console, const ScanGraph& graph, int pause_threshold) {
  const int y = kScanGraphBaseY - RoundPixels(kThresholdPixelsPerUnit * pause_threshold);
  console.SetPoint(kScanGraphFirstX, y);
  console.Draw("c3");  // cyan
  console.Draw("r595");
  console.SetPoint(graph.scan_graph_x, kScanGraphBaseY);
}

int WriteEntryLines(Console& console, std::string_view scan_file_name, int entry_index,
                    int pass_index, std::string_view description) {
  // Each line stops at the right edge, however many entries or passes a hand-edited file makes.
  const auto write = [&console](int row, const std::string& text) {
    console.WriteAt(row, kEntryLinesCol, text.substr(0, kEntryLinesWidth));
  };
  write(9, "Scan File: " + std::string(scan_file_name) + "     ");
  write(10, "Entry # " + NumberText(entry_index) + "   " + "Pass = " + NumberText(pass_index + 1));
  // A short description leaves blanks behind it over what a longer one wrote before.
  constexpr size_t kShortDescription = 12;
  write(11, "> " + UpperedAscii(description.substr(0, 16)) + "     " +
                (description.size() < kShortDescription ? "          " : ""));
  return entry_index + 1;
}

void WritePassNumber(Console& console, int pass_index) {
  console.WriteAt(
      10, kPassNumberCol,
      NumberText(pass_index + 1).substr(0, static_cast<size_t>(kScreenCols - kPassNumberCol + 1)));
}

void ClearEntryLines(Console& console) {
  for (const int row : {9, 10, 11}) {
    console.WriteAt(row, kEntryLinesCol, std::string(kEntryLinesWidth, ' '));
  }
}

}  // namespace pelmo
