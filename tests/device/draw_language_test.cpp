/*
 * Draws on a ScreenModel with command strings and compares the result with pictures worked out
 * another way. The path tests start from a blue graphics screen, set the pen with SetPoint, run
 * Draw, collect the coloured pixels with PictureOf and match them against segments walked by
 * Paint. Both sides are full maps of pixels, so a stray pixel fails as surely as a missing one.
 * Further tests cover rounding, named values, how long a pen colour lasts and random strings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "device/screen_model.h"

namespace pelmo {
namespace {

constexpr int kBackground = 1;

using Point = std::pair<int, int>;
using Picture = std::map<Point, int>;  // every pixel that is not background, with its colour

// Paint can finish only segments that are horizontal, vertical, a single point or an exact
// diagonal. Any other slope steps past its end, so {0, 0, 2, 1} would go through (1, 1) and (2, 2)
// and miss (2, 1).
struct Segment {
  int x0, y0, x1, y1;
  int colour = -1;  // -1: the colour the path started with
};

// The on-screen pixels of straight horizontal or vertical segments, both end points included,
// later segments painting over earlier ones.
void Paint(Picture& picture, const std::vector<Segment>& segments, int colour) {
  for (const Segment& s : segments) {
    const int c = s.colour < 0 ? colour : s.colour;
    const int dx = (s.x1 > s.x0) - (s.x1 < s.x0);
    const int dy = (s.y1 > s.y0) - (s.y1 < s.y0);
    for (int x = s.x0, y = s.y0;; x += dx, y += dy) {
      // Clipping is by pixel and the walk goes on outside the screen, so a path that leaves and
      // comes back is painted again where it returns.
      if (x >= 0 && x < 640 && y >= 0 && y < 350) picture[{x, y}] = c;
      // The end is tested after painting, so a segment whose ends are equal still marks one pixel,
      // as "r0" must.
      if (x == s.x1 && y == s.y1) break;
    }
  }
}

// A pixel drawn in the background colour is left out here but Paint would record it, so expected
// segments must not use colour 1.
Picture PictureOf(const ScreenModel& screen) {
  Picture picture;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (screen.PixelAt(x, y) != kBackground) picture[{x, y}] = screen.PixelAt(x, y);
    }
  }
  return picture;
}

// The main screen's ground: graphics mode, white on blue.
ScreenModel BlueGraphicsScreen() {
  ScreenModel screen;
  screen.SetGraphicsMode();
  screen.SetColor(15, kBackground);
  screen.ClearScreen();
  return screen;
}

TEST(DrawLanguage, PathsSetExactlyTheirPixels) {
  struct Case {
    const char* what;
    int x, y, colour;
    const char* commands;
    std::vector<Segment> segments;
  };
  // Each command moves on from where the last one ended. The main VFO shadow goes from (6, 78)
  // right to column 381, up 58 to row 20, right to 382, down 59 to row 79 and left to column 7. In
  // the unparsable case only "r2" and "d 3" move the pen; in the colour change case the second
  // segment repaints the corner (12, 10) in 12.
  const Case cases[] = {
      {"main VFO box",
       5,
       19,
       4,
       "d58 r375 u58 l375",
       {{5, 19, 5, 77}, {5, 77, 380, 77}, {380, 77, 380, 19}, {380, 19, 5, 19}}},
      {"main VFO shadow",
       6,
       78,
       8,
       "r375 u58 r1 d59 l375",
       {{6, 78, 381, 78},
        {381, 78, 381, 20},
        {381, 20, 382, 20},
        {382, 20, 382, 79},
        {382, 79, 7, 79}}},
      {"sub VFO box",
       5,
       104,
       4,
       "d58 r375 u58 l375",
       {{5, 104, 5, 162}, {5, 162, 380, 162}, {380, 162, 380, 104}, {380, 104, 5, 104}}},
      {"sub VFO shadow",
       6,
       163,
       8,
       "r375 u58 r1 d59 l375",
       {{6, 163, 381, 163},
        {381, 163, 381, 105},
        {381, 105, 382, 105},
        {382, 105, 382, 164},
        {382, 164, 7, 164}}},
      {"meter box",
       410,
       19,
       4,
       "d58 r220 u58 l220",
       {{410, 19, 410, 77}, {410, 77, 630, 77}, {630, 77, 630, 19}, {630, 19, 410, 19}}},
      {"meter shadow, blank inside r 1",
       411,
       78,
       8,
       "r220 u58 r 1 d59 l220",
       {{411, 78, 631, 78},
        {631, 78, 631, 20},
        {631, 20, 632, 20},
        {632, 20, 632, 79},
        {632, 79, 412, 79}}},
      {"upper case",
       100,
       200,
       2,
       "D3R3U1L1",
       {{100, 200, 100, 203}, {100, 203, 103, 203}, {103, 203, 103, 202}, {103, 202, 102, 202}}},
      {"blanks everywhere",
       100,
       200,
       2,
       "  d 3   r  3 ",
       {{100, 200, 100, 203}, {100, 203, 103, 203}}},
      {"zero length marks its start", 100, 200, 2, "r0", {{100, 200, 100, 200}}},
      {"clipped at the right edge", 636, 5, 2, "r10 d3", {{636, 5, 646, 5}, {646, 5, 646, 8}}},
      {"clipped at the top and left",
       2,
       3,
       2,
       "u10 l10 d20 r14",
       {{2, 3, 2, -7}, {2, -7, -8, -7}, {-8, -7, -8, 13}, {-8, 13, 6, 13}}},
      {"back onto the screen from far away",
       10,
       10,
       2,
       "l100000 r100003",
       {{10, 10, -99990, 10}, {-99990, 10, 13, 10}}},
      {"unparsable parts are skipped",
       10,
       10,
       2,
       "r2 zz9 u=nope; l d 3 ;; x",
       {{10, 10, 12, 10}, {12, 10, 12, 13}}},
      {"a colour change part way",
       10,
       10,
       2,
       "r2 c12 d2",
       {{10, 10, 12, 10}, {12, 10, 12, 12, 12}}},
  };
  for (const Case& c : cases) {
    ScreenModel screen = BlueGraphicsScreen();
    screen.SetPoint(c.x, c.y, c.colour);
    screen.Draw(c.commands);
    Picture expected;
    Paint(expected, c.segments, c.colour);
    EXPECT_EQ(PictureOf(screen), expected) << c.what;
  }
}

TEST(DrawLanguage, PenStartOffTheScreenDrawsOnlyWhatIsOnIt) {
  ScreenModel screen = BlueGraphicsScreen();
  screen.SetPoint(-5, 10, 2);
  screen.Draw("r10");
  Picture expected;
  // From -5, ten steps right end at column 5, so only columns 0 to 5 can show.
  Paint(expected, {{0, 10, 5, 10}}, 2);
  EXPECT_EQ(PictureOf(screen), expected);
}

TEST(RoundPixels, RoundsHalfAwayFromZero) {
  struct Case {
    double value;
    int pixels;
  };
  // Rounding halves to even would give 2 for 2.5, where 3 is expected. NaN becomes 0 and 1e300 is
  // held at 1000000000, which still fits an int.
  const Case cases[] = {
      {0.01 * 50, 1},  {0.59 * 50, 30},   {0.01 * 150, 2},     {0.01 * 250, 3},
      {0.57 * 50, 28},  // the product is 28.499999999999996, not a half
      {0.49, 0},       {0.0, 0},          {-0.5, -1},          {-2.5, -3},
      {120.4, 120},    {std::nan(""), 0}, {1e300, 1000000000},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundPixels(c.value), c.pixels) << c.value;
}

// The S-graph bar: a green bar from the baseline and a red cap above it, each "U=" a value
// handed over by name.
TEST(DrawLanguage, VariableLengthsAreRoundedAndDrawnUp) {
  struct Case {
    double bar, cap;
    // Rows grow downwards, so a top is the baseline 332 less the rounded lengths: 332 - 30 = 302,
    // then 302 - 1 = 301.
    int bar_top, cap_top;  // rows where the bar and cap lines end
  };
  const Case cases[] = {
      {0.59 * 50, 0.01 * 50, 302, 301},  // 29.5 -> 30, 0.5 -> 1
      {0.59 * 0, 0.01 * 0, 332, 332},    // nothing above the baseline
      {0.59 * 100, 0.01 * 100, 273, 272},
  };
  for (const Case& c : cases) {
    ScreenModel screen = BlueGraphicsScreen();
    const DrawVariable lengths[] = {{"bar", c.bar}, {"cap", c.cap}};
    screen.SetPoint(100, 332);
    screen.Draw("C2U=bar;C4U=cap;", lengths);
    Picture expected;
    Paint(expected, {{100, 332, 100, c.bar_top}}, 2);
    // Painted second because the cap starts on the bar's last pixel and recolours it. With both
    // lengths 0 a single pixel in colour 4 stays at the baseline.
    Paint(expected, {{100, c.bar_top, 100, c.cap_top}}, 4);
    EXPECT_EQ(PictureOf(screen), expected) << c.bar;
  }
}

TEST(DrawLanguage, VariableNamesMatchInEitherCaseAndServeEveryCommand) {
  ScreenModel screen = BlueGraphicsScreen();
  const DrawVariable values[] = {{"len", 2.5}, {"colour", 12}};
  screen.SetPoint(50, 50, 2);
  // 2.5 rounds to 3, so the pen goes from 50 to 53 both ways, and the corner (53, 50) ends in
  // colour 12.
  screen.Draw("R = LEN ; c=colour; d=len", values);
  Picture expected;
  Paint(expected, {{50, 50, 53, 50}}, 2);
  Paint(expected, {{53, 50, 53, 53}}, 12);
  EXPECT_EQ(PictureOf(screen), expected);
}

TEST(DrawLanguage, DrawingColourRules) {
  ScreenModel screen = BlueGraphicsScreen();
  screen.SetPoint(10, 10);  // no colour: the text foreground
  EXPECT_EQ(screen.PixelAt(10, 10), 15);
  screen.Draw("r2");
  EXPECT_EQ(screen.PixelAt(12, 10), 15);

  screen.Draw("c4 r2");
  screen.Draw("r2");  // "c" lasts into the next Draw
  EXPECT_EQ(screen.PixelAt(16, 10), 4);

  screen.SetPoint(10, 20);  // a SetPoint ends it
  screen.Draw("r1");
  EXPECT_EQ(screen.PixelAt(11, 20), 15);

  screen.SetPoint(10, 30, 8);
  EXPECT_EQ(screen.PixelAt(10, 30), 8);
  screen.SetColor(14, kBackground);  // text colours do not reach the pen until the next SetPoint
  screen.Draw("r1");
  EXPECT_EQ(screen.PixelAt(11, 30), 8);
  screen.SetPoint(10, 40);
  EXPECT_EQ(screen.PixelAt(10, 40), 14);
  EXPECT_EQ(screen.draw_colour(), 14);
}

// Command strings built from any mix of the language's characters only ever draw or skip.
TEST(DrawLanguage, ArbitraryCommandStringsNeverBreakTheModel) {
  ScreenModel screen = BlueGraphicsScreen();
  const std::string alphabet = "udlrcUDLRCxm=;, +-0123456789";
  const DrawVariable values[] = {{"a", 1e12}, {"b", -3.5}, {"", 7}, {"c", std::nan("")}};
  std::mt19937 random(1995);
  for (int i = 0; i < 2000; ++i) {
    std::string commands;
    const int length = static_cast<int>(random() % 24);
    for (int k = 0; k < length; ++k) commands += alphabet[random() % alphabet.size()];
    // About a quarter of the strings end with values that are hard to turn into a length or a
    // colour: 1e12, a negative number, an empty name and NaN.
    if (random() % 4 == 0) commands += "=a;U=b;u=;c=c;";
    screen.Draw(commands, values);
  }
  screen.Draw("=");
  screen.Draw("u99999999999999999999");
  // The strings may have left the pen anywhere and in another colour. SetPoint gives a known
  // start, and the step after it shows that the model still draws.
  screen.SetPoint(320, 175, 2);
  screen.Draw("r1");
  EXPECT_EQ(screen.PixelAt(321, 175), 2);
}

}  // namespace
}  // namespace pelmo
