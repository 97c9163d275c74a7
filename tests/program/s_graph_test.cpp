/*
 * Drives GraphStep on a recorded console and checks single pixels, text cells and tones. Each call
 * plots one meter reading at graph_x and then moves graph_x on, so a test hands the same variable
 * from one call to the next. The screen is blanked before each test, and a pixel that nothing has
 * drawn on reads 1.
 */
#include "program/s_graph.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

class GraphStepTest : public ::testing::Test {
 protected:
  void SetUp() override { t.BlankGraphicsScreen(); }
  uint8_t Pixel(int x, int y) const { return t.console.screen().PixelAt(x, y); }
  TestConsole t;
};

TEST_F(GraphStepTest, DrawsOneBarWithItsCapThenTheGridAndLegend) {
  struct Case {
    bool transmitting;
    double meter_reading;
    int bar_top_y;  // 332 - round(0.59 m)
    int cap_top_y;  // bar_top_y - round(0.01 m)
    uint8_t bar;
    uint8_t cap;
  };
  // A reading of 255 gives a bar of round(150.45) = 150 pixels and a cap of round(2.55) = 3, so
  // the bar starts at y 182 and the cap at y 179. The two colours swap while transmitting.
  const Case cases[] = {
      {false, 255, 332 - 150, 332 - 150 - 3, 2, 4},
      {true, 100, 332 - 59, 332 - 59 - 1, 4, 2},
  };
  int graph_x = 40;
  for (const Case& c : cases) {
    const int x = graph_x;
    GraphStep(t.console, graph_x, c.transmitting, c.meter_reading);
    EXPECT_EQ(graph_x, x + 1);
    EXPECT_EQ(Pixel(x, 331), c.bar) << c.transmitting;
    EXPECT_EQ(Pixel(x, c.bar_top_y + 1), c.bar) << c.transmitting;
    EXPECT_EQ(Pixel(x, c.cap_top_y), c.cap) << c.transmitting;
    EXPECT_EQ(Pixel(x, c.cap_top_y - 1), 1) << c.transmitting;
    EXPECT_EQ(Pixel(x + 1, 331), 1) << c.transmitting;
  }
  // The grid lines run over the bars, from x 0 to x 605.
  EXPECT_EQ(Pixel(40, 305), 3);
  // The bar at x 40 reaches up to y 182, so without the grid on top this pixel would read the
  // bar's 2.
  EXPECT_EQ(Pixel(40, 280), 4);
  EXPECT_EQ(Pixel(40, 250), 9);
  EXPECT_EQ(Pixel(0, 250), 9);
  EXPECT_EQ(Pixel(605, 305), 3);
  EXPECT_EQ(Pixel(606, 305), 1);
  std::string legend;
  // Row text is indexed from 0, so [78] is screen column 79; the nine rows spell the legend
  // downwards, with a blank where a row has no mark.
  for (int row = 15; row <= 23; ++row) legend += t.Row(row)[78];
  EXPECT_EQ(legend, "S +30 9 5");
  EXPECT_EQ(t.Row(10).substr(51, 22), "      S - GRAPH       ");
  EXPECT_EQ(t.Row(25).substr(30, 21), "Press ESC to See Menu");
}

TEST_F(GraphStepTest, AZeroReadingDrawsNothingAboveTheBaseline) {
  int graph_x = 10;
  GraphStep(t.console, graph_x, 0, 0);
  EXPECT_EQ(Pixel(10, 331), 1);
}

TEST_F(GraphStepTest, TheLastColumnIsDrawnThenTheLowerAreaClearsAndTheNextStartsAtZero) {
  // 604 is the last column plotted: the step wraps graph_x to 0 instead of moving on to 605.
  int graph_x = 604;
  GraphStep(t.console, graph_x, 0, 200);
  EXPECT_EQ(graph_x, 0);
  EXPECT_EQ(Pixel(604, 320), 1);  // cleared right after it was drawn
  EXPECT_EQ(t.speaker.tones_only().size(), 2u);
  // The clearing belongs to the end of the previous step, so this bar at x 0 must survive its own
  // call.
  GraphStep(t.console, graph_x, 0, 200);
  EXPECT_EQ(graph_x, 1);
  EXPECT_EQ(Pixel(0, 320), 2);
}

TEST_F(GraphStepTest, MeterLabelsFollowTheTransmitState) {
  int graph_x = 0;
  // The text starts in column 66, which puts its b in column 71; the transmit labels must blank
  // that b and leave "+20 d" standing.
  t.console.WriteAt(4, 66, "+20 db    ");
  GraphStep(t.console, graph_x, 1, 0);
  EXPECT_EQ(t.Row(3).substr(53, 11), "Pwr Out = W");
  EXPECT_EQ(t.console.screen().CellAt(3, 54).fg, 12);
  EXPECT_EQ(t.Row(4).substr(65, 13), "+20 d        ");
  GraphStep(t.console, graph_x, 0, 0);
  EXPECT_EQ(t.Row(5).substr(53, 11), "   Peak = S");
  EXPECT_EQ(t.console.screen().CellAt(5, 54).fg, 14);
  // The label colours 12 and 14 must not stay behind as the console's current foreground.
  EXPECT_EQ(t.console.screen().fg(), 15);
}

}  // namespace
}  // namespace pelmo
