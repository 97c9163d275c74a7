#include "program/main_loop.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

std::vector<std::string> Repeated(const std::string& frame, int n) {
  return std::vector<std::string>(n, frame);
}

// Start-up has run and the main loop polls; keys are typed from the first pass on.
class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.WriteConfig("1");
    s.Type("\r");
  }
  // Types `keys` at once, then Q and y a while later, and runs the program to its end.
  ProgramEnd Run(std::string_view keys, double quit_at_s = 5.0) {
    s.Type(keys);
    s.t.frontend.PushAt(quit_at_s, CharKey('Q'));
    s.t.frontend.PushAt(quit_at_s, CharKey('y'));
    return s.RunProgram();
  }
  // The frames of one opcode, as text.
  std::vector<std::string> FramesOf(uint8_t op) const {
    std::vector<std::string> out;
    for (const Frame& frame : s.radio.FramesWithOpcode(op)) out.push_back(FrameText(frame));
    return out;
  }
  // The first frame written at or after `index` (into radio.frames()) that is not `op`.
  const ScriptedRadio::SentFrame& NextFrameAfter(uint8_t op) const {
    const auto& frames = s.radio.frames();
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
      if (frames[i].bytes[4] == op) return frames[i + 1];
    }
    return frames.back();
  }
  double TimeOfFirst(uint8_t op) const {
    for (const auto& sent : s.radio.frames()) {
      if (sent.bytes[4] == op) return sent.time_s;
    }
    return -1;
  }

  StationFixture s;
};

TEST_F(MainLoopTest, TheMainMenuIsWrittenOnEveryPass) {
  std::vector<std::string> menu_rows;
  s.probe = [&] {
    if (menu_rows.empty() && s.t.Row(14).find("Enter Freq") != std::string::npos) {
      for (int row = 9; row <= 25; ++row) menu_rows.push_back(s.t.Row(row));
    }
  };
  Run("");
  ASSERT_EQ(menu_rows.size(), 17u);
  struct Case {
    int row;
    int col;
    std::string text;
  };
  const Case cases[] = {
      {10, 52, "     MAIN  MENU       "},
      {14, 1, "        F    - Enter Freq Main or Sub         B  - Bandpass Filter "},
      {17, 1, "  PgUp/PgDn  - Main Freq Up/Dn 1 Khz          L  - Lock/Unlock Radio Dials  "},
      {22, 1, "       CR    - Toggle Tx/Rx  On/Off           T  - Tune Radio  ( Start )"},
      {25, 2, "ESC - Toggle Lower Display - This Menu / S-Graph  (Commands Valid in S-Graph) "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(menu_rows[c.row - 9].substr(c.col - 1, c.text.size()), c.text) << c.row;
  }
}

TEST(MainMenu, RowsInYellowAndTheLastLineInWhite) {
  TestConsole t;
  t.console.SetGraphicsMode();
  t.console.SetColor(15, 1);
  WriteMainMenu(t.console);
  const std::string expected[] = {
      "        F    - Enter Freq Main or Sub         B  - Bandpass Filter ",
      "   Ins/Del   - Main Freq Up/Dn 1 Mhz          C  - Clarifier Funtions",
      "  Home/End   - Main Freq Up/Dn 100 Khz        M  - Memory Funtions ",
      "  PgUp/PgDn  - Main Freq Up/Dn 1 Khz          L  - Lock/Unlock Radio Dials  ",
      "       + -   - Main VFO Up/Dwn * Hz           *  - Freq Scan & Graph",
      "        O    - Change Mode                    V  - VFO Funtions   ",
      "        Q    - Quit Program                   X  - Shell to DOS ",
      "        !    - Sound Off/Beep/Voice           =  - Callsign & SAM DataBase",
      "       CR    - Toggle Tx/Rx  On/Off           T  - Tune Radio  ( Start )",
  };
  for (int i = 0; i < 9; ++i) {
    const int row = 14 + i;
    EXPECT_EQ(t.Row(row), expected[i] + std::string(80 - expected[i].size(), ' ')) << row;
    EXPECT_EQ(t.console.screen().CellAt(row, 9).fg, 14) << row;
  }
  EXPECT_EQ(t.console.screen().CellAt(25, 2).fg, 15);
  EXPECT_EQ(t.Row(9).substr(51, 22), std::string(22, ' '));
}

TEST_F(MainLoopTest, EscTwiceShowsTheGraphAndThenAnEmptyMainMenuAgain) {
  struct Look {
    std::string title;
    bool graph_drawn;
    uint8_t first_column;
  };
  std::vector<Look> looks;
  s.probe = [&] {
    const Look look{s.t.Row(10).substr(51, 22), s.t.console.screen().CellDrawnOver(24, 1),
                    s.t.console.screen().PixelAt(0, 332)};
    if (looks.empty() || looks.back().title != look.title ||
        looks.back().graph_drawn != look.graph_drawn) {
      looks.push_back(look);
    }
  };
  s.t.frontend.PushAt(2.0, CharKey(27));
  s.t.frontend.PushAt(4.0, CharKey(27));
  s.t.frontend.PushAt(6.0, CharKey('Q'));
  s.t.frontend.PushAt(6.0, CharKey('y'));
  s.RunProgram();

  ASSERT_EQ(looks.size(), 5u);
  std::vector<std::string> titles;
  for (const Look& look : looks) titles.push_back(look.title);
  EXPECT_EQ(titles, (std::vector<std::string>{std::string(22, ' '), "     MAIN  MENU       ",
                                              "      S - GRAPH       ", "      S - GRAPH       ",
                                              "     MAIN  MENU       "}));
  // The graph starts at x = 0; the second ESC clears it away before the menu comes back.
  EXPECT_TRUE(looks[2].graph_drawn);
  EXPECT_EQ(looks[2].first_column, 4);  // a zero reading: only the red cap dot
  EXPECT_FALSE(looks[3].graph_drawn);
  EXPECT_FALSE(looks[4].graph_drawn);
}

TEST_F(MainLoopTest, LevelKeysGoFromOneToZeroAndBackAndStopAtNineteen) {
  // From 12: eleven "<" reach 1, three more give 0, 1, 0; then twenty ">" climb to 19 and stay.
  // One key a second: the keyboard buffer holds only 16.
  const std::string keys = std::string(14, '<') + std::string(20, '>');
  for (size_t i = 0; i < keys.size(); ++i) s.t.frontend.PushAt(1.0 + i, CharKey(keys[i]));
  Run("", 40.0);
  std::vector<int> levels;
  for (const Frame& frame : s.radio.FramesWithOpcode(opcode::kLevel)) levels.push_back(frame[3]);
  std::vector<int> expected = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 0};
  for (int level = 1; level <= 19; ++level) expected.push_back(level);
  expected.push_back(19);
  EXPECT_EQ(levels, expected);
  // Nothing is polled for 0.3 s after a level frame.
  const auto& next = NextFrameAfter(opcode::kLevel);
  EXPECT_GE(next.time_s - TimeOfFirst(opcode::kLevel), 0.3);
}

TEST(MainLoopMidnight, TheLevelWaitEndsWhenMidnightFallsInsideIt) {
  StationFixture s;
  s.t.clock.SetTime({1995, 12, 31, 23, 59, 59, 0.5});
  s.WriteConfig("1");
  s.Type("\r");
  s.t.frontend.PushAt(0.45, CharKey('>'));
  s.t.frontend.PushAt(1.5, CharKey('Q'));
  s.t.frontend.PushAt(1.5, CharKey('y'));
  s.RunProgram();
  ASSERT_EQ(s.radio.FramesWithOpcode(opcode::kLevel).size(), 1u);
  EXPECT_LT(s.t.clock.MonotonicSeconds(), 10.0);
}

TEST_F(MainLoopTest, LockKeyLocksAndUnlocksBothDialsAndAScanForgetsTheLock) {
  Run("lL*\x1bL");  // ESC leaves the scan menu
  EXPECT_EQ(FramesOf(opcode::kDialLock),
            (std::vector<std::string>{"00 00 00 01 04", "00 00 00 81 04", "00 00 00 00 04",
                                      "00 00 00 80 04", "00 00 00 01 04", "00 00 00 81 04"}));
}

// The scan's wait screen turns the sound off for the scan's sake; a failure in the scan that the
// error handler retries (a listing with no scan file) must not leave the main loop with it.
TEST_F(MainLoopTest, TheSoundOptionComesBackAfterAScanThatFailedAndWasRetried) {
  // A manual scan from 14.200.00 to 14.201.00 in 1 kHz steps, USB, no loop, no wait, no pause:
  // the radio reports 14.250.00, so the first step ends the range in the wait screen. There "!"
  // turns the sound off; ESC goes to the scan menu, F asks for a file and finds none.
  const std::string keys = std::string("*S142\r14201\r01\r2NN\r!") + "\x1b" + "F";
  double at_s = 2;
  for (const char key : keys) s.t.frontend.PushAt(at_s += 1.5, CharKey(key));
  // The retried scan is left with ESC from its menu.
  s.t.frontend.PushAt(at_s + 10, CharKey('\x1b'));
  bool wait_screen_seen = false;
  s.probe = [&] {
    if (s.t.Row(25).find("<SP>=Continue Scan") != std::string::npos) wait_screen_seen = true;
  };
  Run("", at_s + 20);
  EXPECT_TRUE(s.t.FileExists("DUMMY.SCF")) << "the listing failed and the handler answered it";
  EXPECT_TRUE(wait_screen_seen);
  EXPECT_EQ(s.t.Row(1)[54], 'B') << "the main loop's sound option, as before the scan";
}

TEST_F(MainLoopTest, PlusWhileTransmittingFirstReturnsToReceive) {
  s.FollowTransmit();
  Run("\r+");
  EXPECT_EQ(s.CommandFrames(),
            (std::vector<std::string>{"00 00 00 01 0F", "00 00 00 00 0F", "00 00 00 00 8E"}));
}

TEST_F(MainLoopTest, MinusWhileReceivingStepsAtOnce) {
  Run("-");
  EXPECT_EQ(s.CommandFrames(), std::vector<std::string>{"00 00 00 01 8E"});
}

TEST_F(MainLoopTest, QuitThenNoRedrawsAndTheLoopGoesOn) {
  // DrawMainFrame blanks the value fields; the next poll writes them again.
  int redraws = 0;
  bool freq_shown = false;
  s.probe = [&] {
    const bool shown = s.t.Row(3).substr(14, 9) != std::string(9, ' ');
    if (freq_shown && !shown) ++redraws;
    freq_shown = shown;
  };
  // A wrong answer beeps and asks again; "n" goes back to polling, and the next key acts.
  const ProgramEnd end = Run("qxnL");
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(s.t.speaker.beeps(), 1);
  EXPECT_EQ(s.CommandFrames(), (std::vector<std::string>{"00 00 00 01 04", "00 00 00 81 04"}));
}

TEST_F(MainLoopTest, QuitThenYesClosesThePortAndEnds) {
  const ProgramEnd end = Run("");
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.message, "");
  EXPECT_EQ(s.radio.open_ports(), 0);
  EXPECT_FALSE(s.link.is_open());
  EXPECT_TRUE(s.CommandFrames().empty());
}

// A radio that answers faster than the line (the built-in simulator unpaced): ten thousand passes
// at once, then it falls silent. The time-out still counts from the request, not from a line
// clock pushed hours ahead by the fast passes.
TEST_F(MainLoopTest, AfterLongFastPollingASilentRadioStillEndsOnTheLinkErrorScreen) {
  constexpr int kFastPasses = 10'000;
  s.radio.SetLinePaced(false);
  int meter_reads = 0;
  double silent_from_s = -1;
  s.radio.SetResponder([&](const Frame& frame) -> std::optional<std::vector<uint8_t>> {
    if (frame[4] == opcode::kReadMeter && ++meter_reads > kFastPasses) {
      if (silent_from_s < 0) silent_from_s = s.t.clock.MonotonicSeconds();
      return std::nullopt;
    }
    return s.radio.DefaultReply(frame);
  });
  const ProgramEnd end = s.RunProgram();
  ASSERT_GE(silent_from_s, 0);
  EXPECT_NE(end.exit_code, 0);
  EXPECT_NE(s.t.Row(3).find("*** COMM ERROR ***"), std::string::npos);
  EXPECT_LT(s.t.clock.MonotonicSeconds() - silent_from_s, 2.0);
}

TEST_F(MainLoopTest, QuitWhileTransmittingReturnsTheRadioToReceiveFirst) {
  s.FollowTransmit();
  Run("\r");
  EXPECT_EQ(s.CommandFrames(), (std::vector<std::string>{"00 00 00 01 0F", "00 00 00 00 0F"}));
  EXPECT_EQ(s.radio.frames().back().bytes[4], opcode::kTransmit);
}

TEST_F(MainLoopTest, AKeyPressedWhileTheTunerStartsEndsTheSecondWaitAndIsNotDispatched) {
  s.t.frontend.PushAt(1.0, CharKey('t'));
  s.t.frontend.PushAt(2.0, CharKey('L'));  // during the first wait
  s.t.frontend.PushAt(8.0, CharKey('Q'));
  s.t.frontend.PushAt(8.0, CharKey('y'));
  s.RunProgram();

  EXPECT_EQ(s.CommandFrames(), std::vector<std::string>{"00 00 00 00 82"});
  // The first wait runs its full time without a poll; the second ends at once on the L.
  const double waited_s =
      NextFrameAfter(opcode::kTunerStart).time_s - TimeOfFirst(opcode::kTunerStart);
  EXPECT_GE(waited_s, 2.5);
  EXPECT_LT(waited_s, 2.7);
}

TEST_F(MainLoopTest, WithoutAKeyTheTunerWaitsEndAfterTheirCounts) {
  Run("T");
  const double waited_s =
      NextFrameAfter(opcode::kTunerStart).time_s - TimeOfFirst(opcode::kTunerStart);
  EXPECT_GE(waited_s, 4.5);
  EXPECT_LT(waited_s, 4.7);
  EXPECT_EQ(s.CommandFrames(), std::vector<std::string>{"00 00 00 00 82"});
}

TEST_F(MainLoopTest, StepKeysSendTheirFramesAndNothingElse) {
  struct Case {
    uint8_t scan;
    std::string frame;
    int count;
  };
  const Case cases[] = {
      {scan::kIns, "00 00 01 00 07", 1},    {scan::kDel, "00 00 01 00 08", 1},
      {scan::kHome, "00 00 00 00 07", 1},   {scan::kEnd, "00 00 00 00 08", 1},
      {scan::kPgUp, "00 00 00 00 8E", 100}, {scan::kPgDn, "00 00 00 01 8E", 100},
  };
  for (const Case& c : cases) {
    StationFixture station;
    station.WriteConfig("1");
    station.Type("\r");
    station.t.frontend.PushAt(1.0, StepKey(c.scan));
    station.t.frontend.PushAt(3.0, CharKey('Q'));
    station.t.frontend.PushAt(3.0, CharKey('y'));
    station.RunProgram();
    EXPECT_EQ(station.CommandFrames(), Repeated(c.frame, c.count)) << c.frame;
    EXPECT_EQ(station.t.speaker.beeps(), 0);
  }
}

// PgUp puts 100 fine steps on the line, 1.15 s of it: presses made while they go out wait their
// turn, each moves the radio once, in the order pressed; a full type-ahead buffer (16) loses the
// rest.
TEST_F(MainLoopTest, QuickStepPressesEachMoveTheRadioOnceInTurn) {
  struct Case {
    std::vector<uint8_t> scans;
    int fine_up, fine_down, mhz_up;
  };
  const std::vector<uint8_t> twenty(20, scan::kPgUp);
  const Case cases[] = {
      {{scan::kPgUp, scan::kPgUp, scan::kPgUp, scan::kPgUp, scan::kPgUp}, 500, 0, 0},
      {{scan::kPgUp, scan::kPgDn, scan::kIns, scan::kPgUp}, 200, 100, 1},
      {twenty, 1700, 0, 0},  // the first goes out at once, 16 wait, 3 are lost
  };
  for (const Case& c : cases) {
    StationFixture station;
    station.WriteConfig("1");
    station.Type("\r");
    double at_s = 1.0;
    for (const uint8_t scan : c.scans) station.t.frontend.PushAt(at_s += 0.05, StepKey(scan));
    station.t.frontend.PushAt(40.0, CharKey('Q'));
    station.t.frontend.PushAt(40.0, CharKey('y'));
    station.RunProgram();
    std::vector<std::string> in_order;
    int fine_up = 0, fine_down = 0, mhz_up = 0;
    for (const std::string& frame : station.CommandFrames()) {
      fine_up += frame == "00 00 00 00 8E";
      fine_down += frame == "00 00 00 01 8E";
      mhz_up += frame == "00 00 01 00 07";
      if (in_order.empty() || in_order.back() != frame) in_order.push_back(frame);
    }
    EXPECT_EQ(fine_up, c.fine_up) << c.scans.size();
    EXPECT_EQ(fine_down, c.fine_down) << c.scans.size();
    EXPECT_EQ(mhz_up, c.mhz_up) << c.scans.size();
    if (c.mhz_up > 0) {
      EXPECT_EQ(in_order, (std::vector<std::string>{"00 00 00 00 8E", "00 00 00 01 8E",
                                                    "00 00 01 00 07", "00 00 00 00 8E"}));
    }
  }
}

TEST_F(MainLoopTest, ExtendedKeysAndKeysWithoutAnActionDoNothing) {
  s.t.frontend.Push(ExtendedKey(scan::kF1, kShiftNumLock));
  s.t.frontend.Push(ExtendedKey(scan::kLeft, kShiftNumLock));
  Run("zZ9 ");
  EXPECT_TRUE(s.CommandFrames().empty());
  EXPECT_EQ(s.t.speaker.beeps(), 0);
  EXPECT_TRUE(s.t.speaker.tones_only().size() == 2u);  // the quit question's clicks
}

TEST(MainLoopSound, TheSoundLetterStartsAtBeepAndFollowsTheSoundKey) {
  struct Case {
    std::string config_voice;
    std::vector<std::string> letters;
  };
  const Case cases[] = {
      {"N", {" ", "B", "O", "B"}},
      // Voice is allowed, yet the program starts with Beep.
      {"Y", {" ", "B", "V", "O"}},
  };
  for (const Case& c : cases) {
    StationFixture s;
    s.WriteConfig("1", "3", c.config_voice);
    s.Type("\r");
    std::vector<std::string> letters;
    s.probe = [&] {
      const std::string letter = s.t.Row(1).substr(54, 1);
      if (letters.empty() || letters.back() != letter) letters.push_back(letter);
    };
    s.t.frontend.PushAt(1.0, CharKey('!'));
    s.t.frontend.PushAt(2.0, CharKey('!'));
    s.t.frontend.PushAt(3.0, CharKey('Q'));
    s.t.frontend.PushAt(3.0, CharKey('y'));
    s.RunProgram();
    EXPECT_EQ(letters, c.letters) << c.config_voice;
  }
}

TEST(MainLoopSound, TheHourChimesOnlyWhileTheSoundOptionIsVoice) {
  for (const bool voice : {false, true}) {
    SCOPED_TRACE(voice ? "voice" : "beep");
    StationFixture s;
    s.t.clock.SetTime({1995, 12, 31, 12, 59, 57, 0});
    s.WriteConfig("1", "3", "Y");
    s.Type("\r");
    std::vector<std::string> spoken;
    s.t.console.RegisterBuiltinCommand("vplay", [&](std::span<const std::string> args) {
      spoken.push_back(args.size() > 1 ? args[1] : "");
      return 0;
    });
    if (voice) s.t.frontend.PushAt(1.0, CharKey('!'));
    s.t.frontend.PushAt(5.0, CharKey('Q'));
    s.t.frontend.PushAt(5.0, CharKey('y'));
    s.RunProgram();
    if (!voice) {
      EXPECT_TRUE(spoken.empty());
      continue;
    }
    // The prompt of the sound key, then the hour and "oclock" on the passes of second 0.
    ASSERT_GE(spoken.size(), 3u);
    EXPECT_EQ(spoken[0], "voice");
    EXPECT_EQ(spoken[1], "1");
    EXPECT_EQ(spoken[2], "oclock");
  }
}

TEST_F(MainLoopTest, TheCommandShellComesBackToTheMainMenu) {
  std::string shell_screen;
  s.t.frontend.on_suspend = [&] { shell_screen = s.t.Row(1) + "\n" + s.t.Row(2); };
  s.t.frontend.PushAt(1.0, CharKey(27));  // the S-graph first
  s.t.frontend.PushAt(2.0, CharKey('x'));
  std::string title_after;
  s.probe = [&] {
    if (s.t.frontend.resumes > 0 && title_after.empty()) title_after = "pending";
    if (title_after == "pending" && s.t.Row(10).find("MENU") != std::string::npos) {
      title_after = s.t.Row(10).substr(51, 22);
    }
  };
  s.t.frontend.PushAt(4.0, CharKey('Q'));
  s.t.frontend.PushAt(4.0, CharKey('y'));
  s.RunProgram();
  EXPECT_NE(shell_screen.find("----------      Shell to DOS      ----------- "), std::string::npos);
  EXPECT_NE(shell_screen.find("*****    Type EXIT to Return to Menu    ***** "), std::string::npos);
  EXPECT_EQ(title_after, "     MAIN  MENU       ");
}

}  // namespace
}  // namespace pelmo
