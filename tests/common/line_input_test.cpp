#include "common/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/key_wait.h"
#include "link/poll_state.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

// One line input on a blank main screen, polling the scripted radio on a state of its own.
class LineInputTest : public ::testing::Test {
 protected:
  void SetUp() override { s.OpenLinkOnBlankScreen(); }

  std::string Input(int row, int col, std::string_view prompt, LineInputRules rules) {
    s.t.console.Locate(row, col);
    return InputLine(s.t.console, prompt, rules,
                     [this] { return PollForKey(s.session, poll, 30); });
  }
  std::string Text(int row, int col, size_t length) const {
    return s.t.Row(row).substr(static_cast<size_t>(col - 1), length);
  }

  StationFixture s;
  PollState poll;
};

TEST_F(LineInputTest, ReadsOneLineEchoedBehindThePromptAndItsQuestionMark) {
  struct Case {
    const char* name;
    std::string keys;
    LineInputRules rules;
    std::string line;  // what the input gives
    std::string echo;  // row 22 from column 15 on, after the input
    int beeps;
  };
  const Case cases[] = {
      {"plain line", "RST 599\r", {63, true}, "RST 599", "Info? RST 599     ", 0},
      {"outer blanks dropped", "  RST 599  \r", {63, true}, "RST 599", "Info?   RST 599   ", 0},
      {"backspace erases", "RSX\b\bT 5\r", {63, true}, "RT 5", "Info? RT 5        ", 0},
      {"backspace on nothing beeps", "\bK\r", {63, true}, "K", "Info? K           ", 1},
      {"double quote refused", "say \"hi\"\r", {63, true}, "say hi", "Info? say hi      ", 2},
      {"beyond the length", "12345678901\r", {8, false}, "12345678", "Info? 12345678    ", 3},
      {"control keys refused", "\x1b\tK\r", {63, true}, "K", "Info? K           ", 2},
      {"comma taken where allowed", "a, b\r", {39, false}, "a, b", "Info? a, b        ", 0},
      {"empty line", "\r", {8, false}, "", "Info?             ", 0},
  };
  for (const Case& c : cases) {
    StationFixture fresh;
    fresh.OpenLinkOnBlankScreen();
    fresh.Type(c.keys);
    PollState own;
    fresh.t.console.Locate(22, 15);
    const std::string line = InputLine(fresh.t.console, "Info", c.rules,
                                       [&] { return PollForKey(fresh.session, own, 30); });
    EXPECT_EQ(line, c.line) << c.name;
    EXPECT_EQ(fresh.t.Row(22).substr(14, c.echo.size()), c.echo) << c.name;
    EXPECT_EQ(fresh.t.speaker.beeps(), c.beeps) << c.name;
  }
}

TEST_F(LineInputTest, ALineWithACommaIsRefusedAndAskedForAgainWithANoticeUntilTheNextKey) {
  s.Type("RST 599, fb\r");
  for (const char key : std::string("RST 599 fb\r")) s.t.frontend.PushAt(10, CharKey(key));
  std::string waiting_row;
  s.probe = [&] {
    if (s.t.clock.MonotonicSeconds() < 10) waiting_row = Text(22, 15, 40);
  };

  EXPECT_EQ(Input(22, 15, "Station Info ? > ", {63, true}), "RST 599 fb");
  EXPECT_EQ(s.t.speaker.beeps(), 1);
  // While the operator looks: the prompt again, the refused line gone, the notice behind it.
  EXPECT_EQ(waiting_row, "Station Info ? > ? (no commas)          ");
  EXPECT_EQ(Text(22, 15, 40), "Station Info ? > ? RST 599 fb           ");
}

TEST_F(LineInputTest, KeysTypedSlowlyEchoInLineWhileThePollsUpdateTheStatusArea) {
  const std::string keys = "K1AB\bC\r";
  for (size_t i = 0; i < keys.size(); ++i) {
    s.t.frontend.PushAt(1.0 + static_cast<double>(i), CharKey(keys[i]));
  }
  EXPECT_EQ(Input(17, 13, "Date", {8, false}), "K1AC");
  EXPECT_EQ(Text(17, 13, 12), "Date? K1AC  ");
  // The polls between the keys wrote the main VFO's frequency at row 3.
  EXPECT_EQ(Text(3, 15, 9), "14.250.00");
}

TEST_F(LineInputTest, ALongLineGoesOnToTheNextRowAndStopsShortOfRow25) {
  s.Type("ABCDEFGHIJ\b\b\r");
  // 8 cells are left from column 73 of row 24 to its end, so only ABCDEFGH is taken.
  EXPECT_EQ(Input(24, 70, "X", {63, true}), "ABCDEF");
  EXPECT_EQ(Text(24, 70, 11), "X? ABCDEF  ");
  EXPECT_EQ(s.t.speaker.beeps(), 2);
  EXPECT_EQ(s.t.Row(25), std::string(80, ' '));

  StationFixture wide;
  wide.OpenLinkOnBlankScreen();
  wide.Type("123456789\b\b\b\bxy\r");
  PollState own;
  wide.t.console.Locate(20, 72);
  EXPECT_EQ(
      InputLine(wide.t.console, "Y", {63, true}, [&] { return PollForKey(wide.session, own, 30); }),
      "12345xy");
  // Backspace went back across the row's end: x is on column 80 again, y on the next row.
  EXPECT_EQ(wide.t.Row(20).substr(71, 9), "Y? 12345x");
  EXPECT_EQ(wide.t.Row(21).substr(0, 4), "y   ");
}

}  // namespace
}  // namespace pelmo
