#include "operator/vfo_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

const std::string kEsc = "\x1b";

class VfoFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override { s.OpenLinkOnBlankScreen(); }
  StationFixture s;
};

TEST(VfoFunctions, EachKeySendsItsFrameAndTheMenuStaysUntilEsc) {
  struct Case {
    std::string keys;
    std::vector<std::string> frames;
  };
  const Case cases[] = {
      {"13" + kEsc, {"00 00 00 01 83", "00 00 00 01 01"}},
      {"24" + kEsc, {"00 00 00 00 83", "00 00 00 00 01"}},
      {"5" + kEsc, {"00 00 00 01 05"}},
      {"6" + kEsc, {"00 00 00 00 85"}},
      // The menu keeps no record of the radio's state: split on twice is sent twice.
      {"33" + kEsc, {"00 00 00 01 01", "00 00 00 01 01"}},
      // Keys without an action, letters and the main loop's keys among them.
      {"7Q0vV\r " + kEsc, {}},
      {kEsc, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    StationFixture station;
    station.OpenLinkOnBlankScreen();
    station.Type(c.keys);
    VfoFunctions(station.session);
    EXPECT_EQ(station.FramesWithoutPolls(), c.frames);
    EXPECT_EQ(station.t.speaker.beeps(), 0);
    // Every key up to ESC was the menu's.
    EXPECT_EQ(station.t.console.PollKey(), std::nullopt);
  }
}

TEST_F(VfoFunctionsTest, EscReturnsAtOnceAndLeavesTheKeysAfterIt) {
  s.Type("1" + kEsc + "3");
  VfoFunctions(s.session);
  EXPECT_EQ(s.FramesWithoutPolls(), std::vector<std::string>{"00 00 00 01 83"});
  EXPECT_EQ(s.t.console.PollKey(), Key('3'));
}

// The menu's screen while it waits is the golden screen vfo_menu
// (tests/program/golden_screens_test.cpp).
TEST_F(VfoFunctionsTest, TheLowerAreaIsEmptyAfter) {
  s.Type("1" + kEsc);
  VfoFunctions(s.session);

  for (int row = 13; row <= 25; ++row) EXPECT_EQ(s.t.Row(row), std::string(80, ' ')) << row;
  // The clicks of clearing the lower area on the way in and on the way out.
  std::vector<int> hz;
  for (const auto& tone : s.t.speaker.tones_only()) hz.push_back(tone.hz);
  EXPECT_EQ(hz, (std::vector<int>{800, 900, 800, 900}));
}

TEST(VfoFunctions, PromptsAreSpokenOnlyWithTheVoiceOption) {
  struct Case {
    SoundMode sound_mode;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {SoundMode::kOff, {}},
      {SoundMode::kBeep, {}},
      {SoundMode::kVoice,
       {"vplay vfos /q", "vplay dualo /q", "vplay dualof /q", "vplay splito /q", "vplay splitof /q",
        "vplay abswap /q", "vplay atob /q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sound_mode));
    StationFixture station;
    station.OpenLinkOnBlankScreen();
    station.t.RecordVoicePrompts();
    station.session.settings.sound_mode = c.sound_mode;
    // A key without an action is not spoken either.
    station.Type("1234567" + kEsc);
    VfoFunctions(station.session);
    EXPECT_EQ(station.t.voice_lines, c.lines);
  }
}

TEST_F(VfoFunctionsTest, PollsOnAStateOfItsOwnThatNeverKeepsAPeak) {
  // The main loop's state, as the main screen left it.
  s.session.poll.meter.meter_count = 5;
  s.session.poll.flag_poll_count = 1;
  s.session.settings.meter_reset_limit = 30;
  // A strong signal on the first passes, a weak one after a second.
  s.radio.state().meter = {150, 150, 150, 0, 0};
  s.probe = [&] {
    if (s.t.clock.MonotonicSeconds() > 1.0) s.radio.state().meter = {10, 10, 10, 0, 0};
  };
  s.t.frontend.PushAt(3.0, CharKey(27));
  VfoFunctions(s.session);

  EXPECT_EQ(s.session.poll.meter.meter_count, 5.0);
  EXPECT_EQ(s.session.poll.flag_poll_count, 1);
  EXPECT_GE(s.radio.FramesWithOpcode(opcode::kReadMeter).size(), 10u);
  // The peak follows the reading down at once.
  EXPECT_EQ(s.t.Row(3).substr(65, 9), "2        ");
  EXPECT_EQ(s.t.Row(5).substr(65, 9), "2        ");
}

}  // namespace
}  // namespace pelmo
