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

TEST_F(MainFrameTest, WritesEveryLabelAtItsCellInYellowOnBlue) {
  struct Case {
    int row;
    int col;
    std::string text;
  };
  const Case cases[] = {
      {1, 4, "FT-1000/&D  PELMO-C.A.T. Control v1.0b"},
      {1, 49, "SND = "},
      {1, 59, "Time: "},
      {3, 3, "Main Freq = "},
      {3, 26, "Mode ="},
      {5, 14, "Clar OS ="},
      {9, 3, " Sub Freq = "},
      {9, 26, "Mode ="},
      {11, 14, "Clar OS ="},
      {3, 54, "S-Meter = S"},
      {4, 54, "    Avg = S"},
      {5, 54, "   Peak = S"},
      {7, 3, "Mem Ch ="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.Row(c.row).substr(c.col - 1, c.text.size()), c.text) << c.row << "," << c.col;
    const Cell& first = screen().CellAt(c.row, c.col);
    EXPECT_EQ(first.fg, 14) << c.text;
    EXPECT_EQ(first.bg, 1) << c.text;
  }
  // No value field is written: the frequency and the sound letter wait for the first poll.
  EXPECT_EQ(t.Row(3).substr(14, 9), std::string(9, ' '));
  EXPECT_EQ(t.Row(1).substr(54, 1), " ");
  EXPECT_EQ(t.Row(13), std::string(80, ' '));
}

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
