#include "operator/mode_select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

using Frames = std::vector<std::string>;
using Lines = std::vector<std::string>;

constexpr ModeSelectForm kNormalForm = ModeSelectForm::kAskVfo;
constexpr ModeSelectForm kScanForm = ModeSelectForm::kScan;

const std::string kHeadings =
    "                CWw    CWn    AMw    AMn    FM     RTTY    RTTY    PKT    PKT";
const std::string kRepeaterLine =
    "      On Main VFO Only >       P - FM w/ RPT(+)       M - FM w/ RPT(-)    ";

// The mode selection called on its own, as the main loop or the scan calls it, on a blank main
// screen with the lower area already cleared.
class ModeSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.OpenLinkOnBlankScreen();
    s.t.RecordVoicePrompts();
  }
  ModeSelectEnd Run(ModeSelectForm form, SoundMode sound_mode, std::string_view keys) {
    s.session.settings.sound_mode = sound_mode;
    s.Type(keys);
    return ModeSelect(s.session, form);
  }
  std::string Text(int row, int col, size_t length) const {
    return s.t.Row(row).substr(col - 1, length);
  }
  static std::string Padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
  }

  StationFixture s;
};

TEST_F(ModeSelectTest, KeysSendTheirFramesAndPrompts) {
  struct Case {
    ModeSelectForm form;
    SoundMode sound_mode;
    std::string keys;
    ModeSelectEnd end;
    Frames frames;
    Lines prompts;
    int beeps;
  };
  const Case cases[] = {
      {kNormalForm,
       SoundMode::kVoice,
       "S2",
       ModeSelectEnd::kSent,
       {"00 00 00 81 0C"},
       {"vplay modes /q", "vplay 2m /q"},
       0},
      {kNormalForm, SoundMode::kBeep, "S2", ModeSelectEnd::kSent, {"00 00 00 81 0C"}, {}, 0},
      {kNormalForm, SoundMode::kBeep, "M7", ModeSelectEnd::kSent, {"00 00 00 06 0C"}, {}, 0},
      // There is no mode 7: the key after FM is RTTY LSB, 8.
      {kNormalForm, SoundMode::kBeep, "m8", ModeSelectEnd::kSent, {"00 00 00 08 0C"}, {}, 0},
      {kNormalForm,
       SoundMode::kVoice,
       "MP",
       ModeSelectEnd::kSent,
       {"00 00 00 06 0C", "00 00 00 02 84"},
       {"vplay modes /q", "vplay rptp /q"},
       0},
      {kNormalForm,
       SoundMode::kVoice,
       "Mm",
       ModeSelectEnd::kSent,
       {"00 00 00 06 0C", "00 00 00 01 84"},
       {"vplay modes /q", "vplay rpt- /q"},
       0},
      // Simplex is taken though the screen does not offer it.
      {kNormalForm,
       SoundMode::kVoice,
       "ms",
       ModeSelectEnd::kSent,
       {"00 00 00 06 0C", "00 00 00 00 84"},
       {"vplay modes /q", "vplay rpts /q"},
       0},
      // On the sub VFO the repeater keys pass quietly and the list goes on waiting.
      {kNormalForm,
       SoundMode::kVoice,
       "SPpMms-",
       ModeSelectEnd::kSent,
       {"00 00 00 8B 0C"},
       {"vplay modes /q", "vplay -m /q"},
       0},
      {kNormalForm, SoundMode::kBeep, "SP\x1b", ModeSelectEnd::kLeft, {}, {}, 0},
      // Refused keys beep, at the question and at the list, and the wait goes on.
      {kNormalForm, SoundMode::kBeep, "x2s4", ModeSelectEnd::kSent, {"00 00 00 83 0C"}, {}, 2},
      {kNormalForm, SoundMode::kBeep, "MX1", ModeSelectEnd::kSent, {"00 00 00 00 0C"}, {}, 1},
      {kNormalForm, SoundMode::kVoice, "\x1b", ModeSelectEnd::kLeft, {}, {"vplay modes /q"}, 0},
      {kNormalForm, SoundMode::kBeep, "M\x1b", ModeSelectEnd::kLeft, {}, {}, 0},
      {kNormalForm, SoundMode::kBeep, "S\x1b", ModeSelectEnd::kLeft, {}, {}, 0},
      // The scan's form asks nothing and sets the main VFO.
      {kScanForm,
       SoundMode::kVoice,
       "-",
       ModeSelectEnd::kSent,
       {"00 00 00 0B 0C"},
       {"vplay -m /q"},
       0},
      {kScanForm,
       SoundMode::kVoice,
       "p",
       ModeSelectEnd::kSent,
       {"00 00 00 06 0C", "00 00 00 02 84"},
       {"vplay rptp /q"},
       0},
      {kScanForm,
       SoundMode::kBeep,
       "S",
       ModeSelectEnd::kSent,
       {"00 00 00 06 0C", "00 00 00 00 84"},
       {},
       0},
      {kScanForm, SoundMode::kVoice, "\x1b", ModeSelectEnd::kLeft, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.form == kScanForm ? "scan form, " : "") + c.keys);
    StationFixture station;
    station.OpenLinkOnBlankScreen();
    station.t.RecordVoicePrompts();
    station.session.settings.sound_mode = c.sound_mode;
    station.Type(c.keys);
    const ModeSelectEnd end = ModeSelect(station.session, c.form);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(station.FramesWithoutPolls(), c.frames);
    EXPECT_EQ(station.t.voice_lines, c.prompts);
    EXPECT_EQ(station.t.speaker.beeps(), c.beeps);
    EXPECT_EQ(station.t.frontend.keys_left(), 0u);
  }
}

TEST_F(ModeSelectTest, EveryModeKeySendsItsCodeOnEitherVfo) {
  struct Case {
    char key;
    std::string main_frame;
    std::string sub_frame;
  };
  const Case cases[] = {
      {'1', "00 00 00 00 0C", "00 00 00 80 0C"}, {'2', "00 00 00 01 0C", "00 00 00 81 0C"},
      {'3', "00 00 00 02 0C", "00 00 00 82 0C"}, {'4', "00 00 00 03 0C", "00 00 00 83 0C"},
      {'5', "00 00 00 04 0C", "00 00 00 84 0C"}, {'6', "00 00 00 05 0C", "00 00 00 85 0C"},
      {'7', "00 00 00 06 0C", "00 00 00 86 0C"}, {'8', "00 00 00 08 0C", "00 00 00 88 0C"},
      {'9', "00 00 00 09 0C", "00 00 00 89 0C"}, {'0', "00 00 00 0A 0C", "00 00 00 8A 0C"},
      {'-', "00 00 00 0B 0C", "00 00 00 8B 0C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key));
    for (const char vfo_key : {'M', 's'}) {
      StationFixture station;
      station.OpenLinkOnBlankScreen();
      station.Type(std::string{vfo_key, c.key});
      EXPECT_EQ(ModeSelect(station.session, kNormalForm), ModeSelectEnd::kSent);
      EXPECT_EQ(station.FramesWithoutPolls(), Frames{vfo_key == 'M' ? c.main_frame : c.sub_frame});
    }
  }
}

TEST_F(ModeSelectTest, TheMainVfoListOffersTheRepeaterShifts) {
  Run(kNormalForm, SoundMode::kBeep, "M1");
  EXPECT_EQ(Text(9, 52, 22), "         MODE         ");
  EXPECT_EQ(Text(10, 52, 22), std::string(22, ' '));
  EXPECT_EQ(Text(11, 52, 22), "        SELECT        ");
  EXPECT_EQ(Text(14, 19, 41), "Select Mode on Main or Sub VFO ( M or S )");
  EXPECT_EQ(s.t.Row(15), std::string(80, ' '));
  EXPECT_EQ(s.t.Row(16), Padded(kHeadings));
  EXPECT_EQ(s.t.Row(17), Padded("  LSB    USB    2.4    500    6.0    2.4    SPX    LSB     USB"
                                "     LSB    FM "));
  EXPECT_EQ(s.t.Row(18), Padded("   1      2      3      4      5      6      7      8       9"
                                "       0      - "));
  EXPECT_EQ(s.t.Row(19), std::string(80, ' '));
  EXPECT_EQ(s.t.Row(20), std::string(80, ' '));
  EXPECT_EQ(s.t.Row(21), Padded(kRepeaterLine));
  // Each line ended with a newline.
  EXPECT_EQ(s.t.console.screen().SaveCursor().row, 22);
  EXPECT_EQ(s.t.console.screen().SaveCursor().col, 1);
}

TEST_F(ModeSelectTest, TheSubVfoListLeavesTheRepeaterLineOut) {
  Run(kNormalForm, SoundMode::kBeep, "SP1");
  EXPECT_EQ(s.t.Row(16), Padded(kHeadings));
  EXPECT_EQ(s.t.Row(21), std::string(80, ' '));
  EXPECT_EQ(s.t.console.screen().SaveCursor().row, 21);
}

TEST_F(ModeSelectTest, TheScanFormAsksNothingAndShowsTheRepeaterLine) {
  EXPECT_EQ(Run(kScanForm, SoundMode::kVoice, "\x1b"), ModeSelectEnd::kLeft);
  // No title box and no question; the status area's sub VFO rows are left as they are.
  for (int row = 9; row <= 11; ++row) EXPECT_EQ(Text(row, 52, 22), std::string(22, ' ')) << row;
  EXPECT_EQ(s.t.Row(14), std::string(80, ' '));
  EXPECT_EQ(s.t.Row(15), Padded(std::string(24, ' ') + "Enter SCAN MODE or ESC to Quit "));
  EXPECT_EQ(s.t.Row(16), Padded(kHeadings));
  EXPECT_EQ(s.t.Row(21), Padded(kRepeaterLine));
  EXPECT_TRUE(s.t.voice_lines.empty());
  EXPECT_TRUE(s.FramesWithoutPolls().empty());
}

// The scan's use of the result: ESC goes back to its menu, a mode goes on to its next question.
TEST_F(ModeSelectTest, AScanCallerTellsLeavingFromChoosing) {
  const auto scan_step = [](StationFixture& station, std::string_view keys) {
    station.OpenLinkOnBlankScreen();
    station.Type(keys);
    return ModeSelect(station.session, kScanForm) == ModeSelectEnd::kLeft ? "scan menu"
                                                                          : "loop question";
  };
  StationFixture leaving;
  EXPECT_STREQ(scan_step(leaving, "\x1b"), "scan menu");
  StationFixture choosing;
  EXPECT_STREQ(scan_step(choosing, "X2"), "loop question");
  EXPECT_EQ(choosing.t.speaker.beeps(), 1);
  EXPECT_EQ(choosing.FramesWithoutPolls(), Frames{"00 00 00 01 0C"});
}

TEST_F(ModeSelectTest, PollsOnAStateOfItsOwnWhosePeakIsAlwaysTheCurrentReading) {
  s.session.settings.meter_reset_limit = 1000;
  s.radio.state().meter = {150, 150, 150, 0, 0};
  s.probe = [this] {
    if (s.t.clock.MonotonicSeconds() > 2.0) s.radio.state().meter = {20, 20, 20, 0, 0};
  };
  s.t.frontend.PushAt(1.0, CharKey('M'));
  s.t.frontend.PushAt(4.0, CharKey('1'));
  ModeSelect(s.session, kNormalForm);
  EXPECT_EQ(Text(3, 66, 9), "3        ");
  EXPECT_EQ(Text(5, 66, 9), "3        ");
  EXPECT_EQ(s.session.poll.meter.meter_count, 0.0);
  EXPECT_EQ(s.session.poll.meter.meter_peak, 0.0);
  EXPECT_EQ(s.session.poll.flag_poll_count, 0);
}

// Through the whole program: the main loop clears the lower area before and after the
// selection, and the S-graph starts again at its second column.
TEST(ModeKeyInTheProgram, OSendsTheModeBetweenTwoClearings) {
  struct Case {
    std::string keys;
    Frames frames;
  };
  const Case cases[] = {
      {"OS2", {"00 00 00 81 0C"}},
      {"oMp", {"00 00 00 06 0C", "00 00 00 02 84"}},
      {"O\x1b", {}},
      {"oS\x1b", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    StationFixture station;
    station.WriteConfig("1");
    station.Type("\r" + c.keys);
    station.t.frontend.PushAt(3.0, CharKey('Q'));
    station.t.frontend.PushAt(3.0, CharKey('y'));
    station.RunProgram();
    EXPECT_EQ(station.CommandFrames(), c.frames);
    // Two clicks before, two after, and two for the quit question.
    EXPECT_EQ(station.t.speaker.tones_only().size(), 6u);
  }
}

TEST(ModeKeyInTheProgram, TheGraphGoesOnFromItsSecondColumnAfterwards) {
  StationFixture s;
  s.WriteConfig("1");
  s.Type("\r");
  bool list_seen = false;
  std::vector<int> first_columns;
  s.probe = [&] {
    if (s.t.Row(16) == kHeadings + "   ") list_seen = true;
    if (list_seen && first_columns.empty() && s.t.console.screen().PixelAt(1, 332) != 1) {
      for (int x = 0; x <= 2; ++x) first_columns.push_back(s.t.console.screen().PixelAt(x, 332));
    }
  };
  s.t.frontend.PushAt(1.0, CharKey(27));  // the S-graph
  s.t.frontend.PushAt(2.0, CharKey('O'));
  s.t.frontend.PushAt(2.0, CharKey('s'));
  s.t.frontend.PushAt(3.0, CharKey('5'));
  s.t.frontend.PushAt(5.0, CharKey('Q'));
  s.t.frontend.PushAt(5.0, CharKey('y'));
  s.RunProgram();
  EXPECT_EQ(s.CommandFrames(), Frames{"00 00 00 84 0C"});
  // Column 0 stays blank; column 1 has the red cap dot of a zero reading.
  EXPECT_EQ(first_columns, (std::vector<int>{1, 4, 1}));
  // The clicks of the S-graph key, of the clearings around the selection and of the quit question.
  EXPECT_EQ(s.t.speaker.tones_only().size(), 8u);
}

}  // namespace
}  // namespace pelmo
