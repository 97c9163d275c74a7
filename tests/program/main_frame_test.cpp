#include "program/main_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Something left over from before, which the frame must clear.
    t.console.SetColor(7, 0);
    t.console.WriteAt(13, 1, "left over");
    DrawMainFrame(t.console);
  }
  const ScreenModel& screen() const { return t.console.screen(); }
  TestConsole t;
};

// Every label at its cell in yellow on blue, no value field yet and nothing left of the old
// screen: the golden screen main_frame, over old text too (tests/program/golden_screens_test.cpp).

TEST_F(MainFrameTest, DrawsTheThreeBoxesAndTheirShadows) {
  EXPECT_EQ(screen().mode(), ScreenMode::kGraphics);
  struct Pixel {
    int x;
    int y;
    uint8_t colour;
  };
  const Pixel pixels[] = {
      // main VFO box and its shadow
      {5, 19, 4},
      {380, 19, 4},
      {5, 77, 4},
      {380, 77, 4},
      {6, 78, 8},
      {381, 78, 8},
      {381, 20, 8},
      {382, 20, 8},
      {382, 79, 8},
      {7, 79, 8},
      // sub VFO box
      {5, 104, 4},
      {380, 162, 4},
      {382, 164, 8},
      // meter box; its shadow path has a blank inside "r 1"
      {410, 19, 4},
      {630, 19, 4},
      {630, 77, 4},
      {632, 79, 8},
      {632, 20, 8},
      {412, 79, 8},
      // outside the lines: the blue background
      {6, 20, 1},
      {383, 79, 1},
      {633, 79, 1},
      {4, 19, 1},
      {632, 19, 1},
  };
  for (const Pixel& p : pixels) {
    EXPECT_EQ(screen().PixelAt(p.x, p.y), p.colour) << "(" << p.x << ", " << p.y << ")";
  }
}

TEST_F(MainFrameTest, LeavesWhiteOnBlueForTheValuesThatFollow) {
  EXPECT_EQ(screen().fg(), 15);
  EXPECT_EQ(screen().bg(), 1);
}

}  // namespace
}  // namespace pelmo
