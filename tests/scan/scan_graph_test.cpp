#include "scan/scan_graph.h"

#include <gtest/gtest.h>

#include <string>

#include "device/number_text.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

class ScanGraphTest : public ::testing::Test {
 protected:
  void SetUp() override { t.BlankGraphicsScreen(); }
  uint8_t Pixel(int x, int y) const { return t.console.screen().PixelAt(x, y); }

  // One step of the graph as the engine draws it: the pen to the column, the column moves on,
  // then the bar and the mark unless the graph just filled up.
  void Step(double meter_reading, std::string_view main_freq_text) {
    t.console.SetPoint(graph.scan_graph_x, kScanGraphBaseY);
    graph.scan_graph_x += 1;
    if (graph.scan_graph_x == kScanGraphFullX) return;
    DrawBar(t.console, meter_reading);
    DrawFrequencyMark(t.console, graph, main_freq_text);
  }

  TestConsole t;
  ScanGraph graph;
  const CurrentDigits digits = {1, 4, 2, 0, 1, 0, 0};
};

TEST_F(ScanGraphTest, BarsRiseFromTheBaseLineWithARedCap) {
  struct Case {
    double meter_reading;
    int bar_top_y;  // 332 - round(0.57 m)
    int cap_top_y;  // bar_top_y - round(0.01 m)
  };
  const Case cases[] = {
      {255, 187, 184},
      {100, 275, 274},
      {50, 304, 303},  // 0.57 x 50 is just below 28.5 in double precision; the cap's .5 rounds up
      {10, 326, 326},  // a cap of 0.1 rounds to nothing; the red pen still marks its start
  };
  StartGraph(t.console, graph, digits);
  for (const Case& c : cases) {
    const int x = graph.scan_graph_x;
    Step(c.meter_reading, "");
    EXPECT_EQ(Pixel(x, 332), 2) << c.meter_reading;
    EXPECT_EQ(Pixel(x, c.bar_top_y + 1), 2) << c.meter_reading;
    EXPECT_EQ(Pixel(x, c.bar_top_y), 4) << c.meter_reading;
    EXPECT_EQ(Pixel(x, c.cap_top_y), 4) << c.meter_reading;
    EXPECT_EQ(Pixel(x, c.cap_top_y - 1), 1) << c.meter_reading;
  }
  EXPECT_EQ(graph.scan_graph_x, 21);
  EXPECT_EQ(Pixel(21, 332), 1);
}

TEST_F(ScanGraphTest, MarksEveryFiftyBarsAlternateTheirHeightsAndLabelRows) {
  struct Case {
    int x;
    int line_top_y;
    int label_row;
    int label_col;
  };
  const Case cases[] = {
      {67, 181, 13, 6},   {117, 194, 14, 13}, {167, 181, 13, 19}, {217, 194, 14, 25},
      {267, 181, 13, 31}, {317, 194, 14, 37}, {367, 181, 13, 44}, {417, 194, 14, 49},
      {467, 181, 13, 56}, {517, 194, 14, 62}, {567, 181, 13, 68},
  };
  // Without labels first, so that the line tops show whole.
  StartGraph(t.console, graph, digits);
  while (graph.scan_graph_x < kScanGraphFullX) Step(0, "");
  for (const Case& c : cases) {
    EXPECT_EQ(Pixel(c.x, 331), 15) << c.x;
    EXPECT_EQ(Pixel(c.x, c.line_top_y), 15) << c.x;
    EXPECT_EQ(Pixel(c.x, c.line_top_y - 1), 1) << c.x;
    EXPECT_EQ(Pixel(c.x - 1, 300), 1) << c.x;
  }
  // The labels: the frequency the radio reported at the step after the mark's bar.
  t.BlankGraphicsScreen();
  StartGraph(t.console, graph, digits);
  for (int bar = 1; graph.scan_graph_x < kScanGraphFullX; ++bar) Step(0, "F" + std::to_string(bar));
  for (const Case& c : cases) {
    const std::string label = "F" + std::to_string(c.x - kScanGraphFirstX);
    EXPECT_EQ(t.Row(c.label_row).substr(c.label_col - 1, label.size()), label) << c.x;
  }
  EXPECT_EQ(t.console.screen().cursor_row(), 14);  // the newline after the last label, row 13
}

TEST_F(ScanGraphTest, TheThresholdLineCrossesTheGraphAndThePenReturnsToTheBaseLine) {
  struct Case {
    int pause_threshold;
    int y;
  };
  const Case cases[] = {{19, 321}, {31, 314}, {44, 306}, {57, 299},
                        {67, 293}, {78, 287}, {91, 279}, {259, 182}};
  graph.scan_graph_x = 40;
  for (const Case& c : cases) {
    DrawThresholdLine(t.console, graph, c.pause_threshold);
    EXPECT_EQ(Pixel(16, c.y), 1) << c.pause_threshold;
    EXPECT_EQ(Pixel(17, c.y), 3) << c.pause_threshold;
    EXPECT_EQ(Pixel(612, c.y), 3) << c.pause_threshold;
    EXPECT_EQ(Pixel(613, c.y), 1) << c.pause_threshold;
    EXPECT_EQ(Pixel(17, c.y - 1), 1) << c.pause_threshold;
  }
  EXPECT_EQ(Pixel(40, 332), 15);  // the pen set back without a colour
  DrawBar(t.console, 10);
  EXPECT_EQ(Pixel(40, 331), 2);
}

TEST_F(ScanGraphTest, TheBoxBlinksInTheStepAndThePauseRhythms) {
  struct Case {
    BlinkRhythm rhythm;
    const char* colours;  // the box's colour after each beat, a hex digit a beat
  };
  const Case cases[] = {
      {BlinkRhythm::kStep, "4444CCCC4444CCCC"},
      {BlinkRhythm::kPause, "44444CCCCC44444CCCCC"},
  };
  for (const Case& c : cases) {
    graph.blink_count = 0;
    std::string colours;
    for (size_t beat = 0; beat < std::string_view(c.colours).size(); ++beat) {
      BlinkTopBox(t.console, graph, c.rhythm);
      colours += kHex[Pixel(5, 19)];
      EXPECT_EQ(Pixel(380, 77), Pixel(5, 19));
    }
    EXPECT_EQ(colours, c.colours);
  }
  DrawTopBox(t.console, kBoxRed);
  for (const auto& [x, y] : {std::pair{5, 50}, {200, 19}, {200, 77}, {380, 50}}) {
    EXPECT_EQ(Pixel(x, y), 4) << x << "," << y;
  }
  EXPECT_EQ(Pixel(200, 50), 1);
}

TEST_F(ScanGraphTest, TheStatusLineShowsTheRangeAndTheIncrement) {
  const ScanRangeDigits range = {{"1", "4", "2", "0", "0", "0", "0"},
                                 {"1", "4", "3", "5", "0", "0", "0"},
                                 {"0", "5", "0", "0"}};
  WriteScanStatus(t.console, range);
  EXPECT_EQ(t.Row(25),
            "   Scan From: 14.200.00   To: 14.350.00  Inc: .005.00    Press <SP> to Pause    ");
}

// A hand-edited file's digit fields take one place each, with the digit the scan takes from
// them: the line stays on row 25 and nothing scrolls.
TEST_F(ScanGraphTest, OverLongDigitFieldsKeepTheStatusLineInItsPlace) {
  const ScanRangeDigits range = {{"1", "44", "2", "0", "", "0", "0"},
                                 {"1", "4", "3", "16", "0", "x", "0"},
                                 {"0", "99999", "0", "0"}};
  WriteScanStatus(t.console, range);
  EXPECT_EQ(t.Row(25),
            "   Scan From: 14.200.00   To: 14.360.00  Inc: .009.00    Press <SP> to Pause    ");
  EXPECT_EQ(t.console.screen().layout_overruns().wraps, 0u);
  EXPECT_EQ(t.console.screen().layout_overruns().scrolls, 0u);
}

TEST_F(ScanGraphTest, TheFrequencyIsWrittenDownTheLeftAtAStartAndTheRightWhenFull) {
  StartGraph(t.console, graph, {0, 7, 0, 5, 9, 9, 0});
  EXPECT_EQ(graph.scan_graph_x, 17);
  EXPECT_EQ(Pixel(17, 332), 15);
  WriteDigitColumn(t.console, {2, 9, 9, 9, 9, 9, 9}, kFullDigitColumn);
  std::string left;
  std::string right;
  for (int row = 14; row <= 24; ++row) {
    left += t.Row(row).substr(0, 3) + "|";
    right += t.Row(row).substr(77, 3) + "|";
  }
  EXPECT_EQ(left, "   | 0 | 7 | . | 0 | 5 | 9 | . | 9 | 0 |   |");
  EXPECT_EQ(right, "   | 2 | 9 | . | 9 | 9 | 9 | . | 9 | 9 |   |");
}

TEST_F(ScanGraphTest, TheEntryLinesNameTheFileTheEntryAndThePass) {
  t.console.WriteAt(11, 52, std::string(28, 'X'));
  EXPECT_EQ(WriteEntryLines(t.console, "AB_1.SCF", 0, 0, "20m phone"), 1);
  EXPECT_EQ(t.Row(9).substr(51), "Scan File: AB_1.SCF          ");
  EXPECT_EQ(t.Row(10).substr(51), "Entry #  0    Pass =  1      ");
  EXPECT_EQ(t.Row(10).substr(72, 3), " 1 ");
  // Fewer than 12 characters: ten more blanks cover what a longer one left.
  EXPECT_EQ(t.Row(11).substr(51), "> 20M PHONE               XX ");

  t.console.WriteAt(11, 52, std::string(28, 'X'));
  EXPECT_EQ(WriteEntryLines(t.console, "AB_1.SCF", 1, 0, "a description, long"), 2);
  EXPECT_EQ(t.Row(10).substr(51, 24), "Entry #  1    Pass =  1 ");
  EXPECT_EQ(t.Row(11).substr(51), "> A DESCRIPTION, L     XXXXX ");
  WritePassNumber(t.console, 2);
  EXPECT_EQ(t.Row(10).substr(51, 24), "Entry #  1    Pass =  3 ");
}

// However many entries or passes a hand-edited file makes, the lines stop at the right edge, and
// leaving the scan blanks them all.
TEST_F(ScanGraphTest, TheEntryLinesStopAtTheRightEdgeAndAreBlankedAfterwards) {
  EXPECT_EQ(WriteEntryLines(t.console, "ABCDEFGH.SCF", 1234567, 0, "x"), 1234568);
  EXPECT_EQ(t.Row(10).substr(51), "Entry #  1234567    Pass =  1");
  WritePassNumber(t.console, 987654320);
  EXPECT_EQ(t.Row(10).substr(72), NumberText(987654321).substr(0, 8));
  EXPECT_EQ(t.Row(11).substr(0, 10), std::string(10, ' '));
  EXPECT_EQ(t.console.screen().layout_overruns().wraps, 0u);
  ClearEntryLines(t.console);
  for (const int row : {9, 10, 11}) EXPECT_EQ(t.Row(row).substr(51), std::string(29, ' '));
}

}  // namespace
}  // namespace pelmo
