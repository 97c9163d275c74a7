/*
 * Feeds scripted keys to LineInput on a test console, then compares the line it returns, the row
 * left on the screen and the number of beeps. The key source goes in by reference, so the test's
 * own object advances as keys are taken.
 */
#include "operator/line_input.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

// The keys of `typed`, one a wait, as the polling key wait would hand them over.
struct TypedKeys {
  std::string typed;
  size_t next = 0;
  char operator()() {
    // Throwing here makes an input that reads on past its Enter fail the test instead of running
    // off the string.
    if (next >= typed.size()) throw std::runtime_error("the line input asked for more keys");
    return typed[next++];
  }
};

TEST(LineInput, EchoesEditsAndRefusesWhatARecordCannotHold) {
  struct Case {
    const char* name;
    std::string typed;
    // The length limit, then whether a comma is refused: 12345 under {3, false} gives 123 and
    // beeps for 4 and 5.
    LineInputRules rules;
    std::string line;
    std::string shown;  // row 5 from column 1, as left behind
    int beeps;
  };
  const Case cases[] = {
      {"plain", "RST 599\r", {63, true}, "RST 599", "Info? RST 599", 0},
      {"blanks dropped", "  ok  \r", {63, true}, "ok", "Info?   ok  ", 0},
      {"backspace", "ab\bc\r", {63, true}, "ac", "Info? ac", 0},
      {"backspace on nothing", "\bx\r", {63, true}, "x", "Info? x", 0},
      {"comma asked again", "a,b\rab\r", {63, true}, "ab", "Info? ab", 1},
      {"comma taken", "a,b\r", {39, false}, "a,b", "Info? a,b", 0},
      {"quote refused", "5\"9\r", {63, true}, "59", "Info? 59", 1},
      {"too long", "12345\r", {3, false}, "123", "Info? 123", 2},
      {"control keys passed over", "a\x1b\tb\r", {63, true}, "ab", "Info? ab", 0},
  };
  for (const Case& c : cases) {
    TestConsole t;
    t.console.Locate(5, 1);
    TypedKeys keys{c.typed};
    EXPECT_EQ(LineInput(t.console, std::ref(keys), "Info", c.rules), c.line) << c.name;
    std::string shown = t.Row(5);
    // Row pads with blanks, so both sides are cut after their last non-blank character.
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, c.shown.substr(0, c.shown.find_last_not_of(' ') + 1)) << c.name;
    EXPECT_EQ(t.speaker.beeps(), c.beeps) << c.name;
  }
}

TEST(LineInput, ALongLineRunsOnToTheNextRow) {
  TestConsole t;
  // "x? " fills columns 70 to 72, which leaves eight cells for a to h.
  t.console.Locate(22, 70);
  TypedKeys keys{"abcdefghijklmno\r"};
  EXPECT_EQ(LineInput(t.console, std::ref(keys), "x", {63, true}), "abcdefghijklmno");
  EXPECT_EQ(t.Row(22).substr(69), "x? abcdefgh");
  EXPECT_EQ(t.Row(23).substr(0, 8), "ijklmno ");
}

}  // namespace
}  // namespace pelmo
