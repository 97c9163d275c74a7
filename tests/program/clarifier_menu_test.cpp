#include "program/clarifier_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "device/ega_colours.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

const std::string kEsc = "\x1b";

class ClarifierMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { s.OpenLinkOnBlankScreen(); }
  StationFixture s;
};

TEST(ClarifierMenu, EachOptionSendsItsFramesAndTheMenuStaysUntilEsc) {
  struct Case {
    std::string keys;
    std::vector<std::string> frames;
  };
  const Case cases[] = {
      // FM first, then the shift; twice P is the pair twice.
      {"PP" + kEsc, {"00 00 00 06 0C", "00 00 00 02 84", "00 00 00 06 0C", "00 00 00 02 84"}},
      {"p" + kEsc, {"00 00 00 06 0C", "00 00 00 02 84"}},
      {"M" + kEsc, {"00 00 00 06 0C", "00 00 00 01 84"}},
      {"m" + kEsc, {"00 00 00 06 0C", "00 00 00 01 84"}},
      {"S" + kEsc, {"00 00 00 06 0C", "00 00 00 00 84"}},
      {"s" + kEsc, {"00 00 00 06 0C", "00 00 00 00 84"}},
      {"1234" + kEsc, {"00 00 00 01 09", "00 00 00 00 09", "00 00 00 81 09", "00 00 00 80 09"}},
      {"Cc" + kEsc, {"00 00 00 FF 09", "00 00 00 FF 09"}},
      // Keys without an option, the main loop's keys among them, do nothing at all.
      {"59xZvV\r " + kEsc, {}},
      {kEsc, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    StationFixture station;
    station.OpenLinkOnBlankScreen();
    station.Type(c.keys);
    ClarifierMenu(station.session);
    EXPECT_EQ(station.FramesWithoutPolls(), c.frames);
    EXPECT_EQ(station.t.speaker.beeps(), 0);
    // Every key up to ESC was the menu's.
    EXPECT_EQ(station.t.console.PollKey(), std::nullopt);
  }
}

TEST_F(ClarifierMenuTest, EscReturnsAtOnceWithAnEmptyLowerAreaAndTheGraphNearItsStart) {
  s.session.lower.graph_x = 300;
  s.session.loop_action = LoopAction::kRedraw;
  s.Type("1" + kEsc + "2");
  ClarifierMenu(s.session);
  EXPECT_EQ(s.FramesWithoutPolls(), std::vector<std::string>{"00 00 00 01 09"});
  EXPECT_EQ(s.t.console.PollKey(), Key('2'));
  EXPECT_EQ(s.session.lower.graph_x, 1);
  for (int row = 13; row <= 25; ++row) EXPECT_EQ(s.t.Row(row), std::string(80, ' ')) << row;
  // The loop action is left as it was.
  EXPECT_EQ(s.session.loop_action, LoopAction::kRedraw);
}

// The menu's screen while it waits is the golden screen clarifier_menu
// (tests/program/golden_screens_test.cpp).
TEST_F(ClarifierMenuTest, ClicksOnTheWayInAndOut) {
  s.Type(kEsc);
  ClarifierMenu(s.session);

  std::vector<int> hz;
  for (const auto& tone : s.t.speaker.tones_only()) hz.push_back(tone.hz);
  EXPECT_EQ(hz, (std::vector<int>{800, 900, 800, 900}));
}

TEST(ClarifierMenu, PromptsAreSpokenOnlyWithTheVoiceOption) {
  struct Case {
    SoundMode sound_mode;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {SoundMode::kOff, {}},
      {SoundMode::kBeep, {}},
      {SoundMode::kVoice,
       {"vplay clairo /q", "vplay rptp /q", "vplay rpt- /q", "vplay rpts /q", "vplay rxon /q",
        "vplay rxof /q", "vplay txon /q", "vplay txof /q", "vplay clcl /q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sound_mode));
    StationFixture station;
    station.OpenLinkOnBlankScreen();
    station.t.RecordVoicePrompts();
    station.session.settings.sound_mode = c.sound_mode;
    // A key without an option is not spoken either.
    station.Type("PMS1234C9" + kEsc);
    ClarifierMenu(station.session);
    EXPECT_EQ(station.t.voice_lines, c.lines);
  }
}

TEST_F(ClarifierMenuTest, TheCursorWaitsAtRow20Column28) {
  // Where the cursor stands when an option's prompt starts: where the key wait left it.
  std::vector<std::pair<int, int>> cursors;
  s.t.console.RegisterBuiltinCommand("vplay", [&](std::span<const std::string>) {
    cursors.emplace_back(s.t.console.screen().cursor_row(), s.t.console.screen().cursor_col());
    return 0;
  });
  s.session.settings.sound_mode = SoundMode::kVoice;
  s.Type("1c" + kEsc);
  ClarifierMenu(s.session);
  // The opening prompt follows "Press ESC to Exit" on row 13.
  EXPECT_EQ(cursors, (std::vector<std::pair<int, int>>{{13, 48}, {20, 28}, {20, 28}}));
}

TEST_F(ClarifierMenuTest, PollsOnTheMainLoopsStateWithItsResetLimit) {
  s.session.poll.meter.meter_count = 5;
  s.session.poll.flag_poll_count = 1;
  s.session.settings.meter_reset_limit = 1000;
  s.radio.ClearFrames();
  s.t.frontend.PushAt(2.0, CharKey(27));
  ClarifierMenu(s.session);

  // Every pass counts on from where the main loop left off, and none thinned the meter.
  const size_t passes = s.radio.FramesWithOpcode(opcode::kReadMeter).size();
  ASSERT_GE(passes, 5u);
  EXPECT_EQ(s.session.poll.meter.meter_count, 5.0 + static_cast<double>(passes));
  // The main loop's flag rhythm goes on too: the first pass is its second, so it asks the flags.
  std::vector<uint8_t> ops;
  for (const auto& sent : s.radio.frames()) ops.push_back(sent.bytes[4]);
  ASSERT_GE(ops.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(ops.begin(), ops.begin() + 4),
            (std::vector<uint8_t>{opcode::kReadMeter, opcode::kStatusUpdate, opcode::kStatusUpdate,
                                  opcode::kReadFlags}));
}

// The menu inside the running program: past the title screen, keys arriving at these times.
void StartProgram(StationFixture& s) {
  s.WriteConfig("1");
  s.Type("\r");
}
void QuitAt(StationFixture& s, double at_s) {
  s.t.frontend.PushAt(at_s, CharKey('Q'));
  s.t.frontend.PushAt(at_s, CharKey('y'));
}

TEST(ClarifierMenuInTheProgram, AStepKeyStepsTheRadioWhileTheMenuWaits) {
  StationFixture s;
  StartProgram(s);
  // Looked at on the first poll after the steps went out.
  std::optional<bool> menu_shown_at_step;
  s.probe = [&] {
    if (!menu_shown_at_step && s.radio.FramesWithOpcode(opcode::kFineStep).size() == 100) {
      menu_shown_at_step = s.t.Row(9).substr(51, 24) == "      CLARIFIER         ";
    }
  };
  s.t.frontend.PushAt(1.0, CharKey('c'));
  s.t.frontend.PushAt(2.0, StepKey(scan::kPgUp));
  s.t.frontend.PushAt(4.0, CharKey(27));
  QuitAt(s, 5.0);
  s.RunProgram();
  EXPECT_EQ(s.CommandFrames(), std::vector<std::string>(100, "00 00 00 00 8E"));
  EXPECT_EQ(menu_shown_at_step, true);
  EXPECT_EQ(s.t.speaker.beeps(), 0);
}

// What the lower area shows, as the user would name it.
enum class Look { kMainMenu, kSGraph, kClarifier, kEmpty, kOther };

Look LookAt(const TestConsole& t) {
  const std::string title9 = t.Row(9).substr(51, 24);
  const std::string title10 = t.Row(10).substr(51, 22);
  bool empty = true;
  for (int row = 13; row <= 25; ++row) empty = empty && t.Row(row) == std::string(80, ' ');
  if (title10 == "     MAIN  MENU       ") return Look::kMainMenu;
  if (title10 == "      S - GRAPH       ") return Look::kSGraph;
  if (title9 == "      CLARIFIER         ") return empty ? Look::kEmpty : Look::kClarifier;
  return Look::kOther;
}

TEST(ClarifierMenuInTheProgram, AfterEscTheLowerAreaIsEmptyThenShowsWhatItShowedBefore) {
  struct Case {
    bool graph_first;
    std::vector<Look> looks;
  };
  const Case cases[] = {
      {false, {Look::kOther, Look::kMainMenu, Look::kClarifier, Look::kEmpty, Look::kMainMenu}},
      {true,
       {Look::kOther, Look::kMainMenu, Look::kSGraph, Look::kClarifier, Look::kEmpty,
        Look::kSGraph}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graph_first ? "S-graph" : "main menu");
    StationFixture s;
    StartProgram(s);
    std::vector<Look> looks;
    // The S-graph's first two columns on the first pass that shows it after the menu.
    std::vector<uint8_t> graph_start;
    s.probe = [&] {
      const Look look = LookAt(s.t);
      if (looks.empty() || looks.back() != look) {
        if (look == Look::kSGraph && !looks.empty() && looks.back() == Look::kEmpty) {
          graph_start = {s.t.console.screen().PixelAt(0, 332),
                         s.t.console.screen().PixelAt(1, 332)};
        }
        looks.push_back(look);
      }
    };
    if (c.graph_first) s.t.frontend.PushAt(0.5, CharKey(27));
    s.t.frontend.PushAt(1.0, CharKey('c'));
    s.t.frontend.PushAt(3.0, CharKey(27));
    QuitAt(s, 5.0);
    s.RunProgram();
    EXPECT_EQ(looks, c.looks);
    if (c.graph_first) {
      // Column 0 stays clear; the graph goes on from column 1 (the red cap of a zero reading).
      EXPECT_EQ(graph_start, (std::vector<uint8_t>{ega::kBlue, ega::kRed}));
    }
  }
}

}  // namespace
}  // namespace pelmo
