/*
 * Draws the S-graph one column per call: the texts, a vertical bar whose height follows the meter
 * reading, then the grid and legend. The caller owns graph_x and hands it in again each time, so
 * the graph's progress lives outside this code. The grid comes last because a new bar crosses it
 * and a clearing removes it.
 */
#include "program/s_graph.h"

#include <array>
#include <string_view>

#include "common/title_box.h"
#include "link/meter_labels.h"
#include "operator/clear_lower_area.h"

namespace pelmo {

namespace {

constexpr int kBaselineY = 332;
constexpr double kBarPixelsPerUnit = 0.59;
constexpr double kCapPixelsPerUnit = 0.01;

struct GridLine {
  int y;
  std::string_view colour;
};

// S 5, S 9 and S9 +30 dB.
constexpr std::array<GridLine, 3> kGrid = {{{305, "c3"}, {280, "c4"}, {250, "c9"}}};

struct LegendCell {
  int row;
  std::string_view text;
};

constexpr std::array<LegendCell, 6> kLegend = {{
    {15, "S"},
    {17, "+"},
    {18, "3"},
    {19, "0"},
    {21, "9"},
    {23, "5"},
}};

}  // namespace

void GraphStep(Console& console, int& graph_x, bool transmitting, double meter_reading) {
  console.WriteAt(25, 1,
                  "                              Press ESC to See Menu                          ");
  WriteTitleBox(console, kBlankTitle, "      S - GRAPH       ", kBlankTitle);
  WriteMeterLabels(console, transmitting, LabelEnding::kInPlace);

  const std::array<DrawVariable, 2> lengths = {{
      {"bar", meter_reading * kBarPixelsPerUnit},
      {"cap", meter_reading * kCapPixelsPerUnit},
  }};
  console.SetPoint(graph_x, kBaselineY);
  // U draws upward from the point just set, so the cap continues where the bar ends. A reading of
  // 100 gives a 59-pixel bar, from y 332 up to 273, and a 1-pixel cap.
  console.Draw(transmitting ? "C4U=bar;C2U=cap;" : "C2U=bar;C4U=cap;", lengths);

  graph_x = graph_x + 1;
  // After the bar at column 604, graph_x is 605 and the area is cleared in the same call.
  if (graph_x >= kGraphColumns) ClearLowerArea(console, graph_x);

  for (const GridLine& line : kGrid) {
    console.SetPoint(0, line.y);
    console.Draw(line.colour);
    console.Draw("r605");
  }
  for (const LegendCell& cell : kLegend) console.WriteAt(cell.row, 79, cell.text);
}

}  // namespace pelmo
