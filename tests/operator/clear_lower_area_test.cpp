#include "operator/clear_lower_area.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

TEST(ClearLowerArea, BlanksRows13To25WithTheirPixelsAndKeepsTheStatusArea) {
  TestConsole t;
  Console& console = t.console;
  console.SetGraphicsMode();
  console.SetColor(15, 1);
  console.ClearScreen();
  for (int row = 1; row <= 25; ++row) console.WriteAt(row, 1, "row " + std::to_string(row));
  console.SetPoint(100, 330, 2);  // a graph bar in row 24
  console.Draw("u40");
  int graph_x = 312;

  ClearLowerArea(console, graph_x);

  EXPECT_EQ(graph_x, 0);
  for (int row = 1; row <= 12; ++row) {
    EXPECT_EQ(t.Row(row).substr(0, 7), ("row " + std::to_string(row) + "   ").substr(0, 7));
  }
  for (int row = 13; row <= 25; ++row) EXPECT_EQ(t.Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(console.screen().PixelAt(100, 330), 1);
  EXPECT_EQ(console.screen().PixelAt(100, 300), 1);
  // The 80 blanks of row 25 end in the last column: nothing may scroll the status area up.
  EXPECT_EQ(t.Row(1).substr(0, 5), "row 1");

  const auto tones = t.speaker.tones_only();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hz, 800);
  EXPECT_EQ(tones[1].hz, 900);
  EXPECT_NEAR(tones[0].duration_s, 1 / 18.2, 1e-9);
}

}  // namespace
}  // namespace pelmo
