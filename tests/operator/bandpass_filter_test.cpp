/*
 * Runs the bandwidth menu against a scripted radio, first by calling BandpassFilter directly and
 * then through the whole program with the B key. Keys are queued before the call, either at once
 * or at set times, and the frames, tones, prompts and screen rows are compared afterwards. Where
 * the screen must be judged while the menu is still open, a probe copies or watches it during the
 * run. The direct tests also check that the session's graph column and poll state come back
 * untouched.
 */
#include "operator/bandpass_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

using Frames = std::vector<std::string>;
using Lines = std::vector<std::string>;

std::vector<int> TonesHz(const StationFixture& s) {
  std::vector<int> hz;
  for (const auto& tone : s.t.speaker.tones_only()) hz.push_back(tone.hz);
  return hz;
}

// Row and column count from 1, as on the screen.
std::string Text(const StationFixture& s, int row, int col, size_t length) {
  return s.t.Row(row).substr(col - 1, length);
}

TEST(BandpassFilter, KeysSendTheirFilterAndEndOnAClearedLowerArea) {
  struct Case {
    SoundMode sound_mode;
    std::string keys;
    Frames frames;
    Lines prompts;
    int beeps;
  };
  // A filter key sends its number less one, with 0x80 added for the sub VFO: M3 gives 02 and S3
  // gives 82. Wrong keys cost one beep each and leave the question open, so M5x3 beeps twice and
  // still sends 02.
  const Case cases[] = {
      {SoundMode::kBeep, "M3", {"00 00 00 02 8C"}, {}, 0},
      {SoundMode::kBeep, "S3", {"00 00 00 82 8C"}, {}, 0},
      {SoundMode::kBeep, "s1", {"00 00 00 80 8C"}, {}, 0},
      {SoundMode::kVoice, "m4", {"00 00 00 03 8C"}, {"vplay bandws /q", "vplay 4bw /q"}, 0},
      {SoundMode::kVoice, "S2", {"00 00 00 81 8C"}, {"vplay bandws /q", "vplay 2bw /q"}, 0},
      // The 6.0 kHz filter is not offered: "5" beeps and the menu waits again.
      {SoundMode::kBeep, "M5x3", {"00 00 00 02 8C"}, {}, 2},
      {SoundMode::kBeep, "x2S4", {"00 00 00 83 8C"}, {}, 2},
      {SoundMode::kVoice, "\x1b", {}, {"vplay bandws /q"}, 0},
      {SoundMode::kBeep, "x\x1b", {}, {}, 1},
      {SoundMode::kBeep, "M\x1b", {}, {}, 0},
      {SoundMode::kVoice, "s5\x1b", {}, {"vplay bandws /q"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    StationFixture s;
    s.OpenLinkOnBlankScreen();
    s.t.RecordVoicePrompts();
    s.session.settings.sound_mode = c.sound_mode;
    // An arbitrary nonzero column, so that a reset by the menu's own clearings would show.
    s.session.lower.graph_x = 312;
    s.Type(c.keys);
    BandpassFilter(s.session);
    EXPECT_EQ(s.FramesWithoutPolls(), c.frames);
    EXPECT_EQ(s.t.voice_lines, c.prompts);
    EXPECT_EQ(s.t.speaker.beeps(), c.beeps);
    // No key may be left over, or the caller would take it as a command of its own.
    EXPECT_EQ(s.t.frontend.keys_left(), 0u);
    // The clicks of the clearing on the way in and of the one on the way out.
    EXPECT_EQ(TonesHz(s), (std::vector<int>{800, 900, 800, 900}));
    for (int row = 13; row <= 25; ++row) EXPECT_EQ(s.t.Row(row), std::string(80, ' ')) << row;
    // The main loop's S-graph column is the main loop's to set.
    EXPECT_EQ(s.session.lower.graph_x, 312);
  }
}

TEST(BandpassFilter, ShowsTheQuestionAndThenTheFilterMenu) {
  StationFixture s;
  s.OpenLinkOnBlankScreen();
  s.t.console.WriteAt(20, 1, "left over from the main menu");
  std::vector<std::vector<std::string>> looks;
  s.probe = [&] {
    // The title box and the lower area; the status area beside the title box changes on its own.
    std::vector<std::string> look;
    // Columns 1 to 51 are replaced by blanks to keep the row 80 wide, so column numbers still hold
    // when the look is read back.
    for (int row = 9; row <= 11; ++row) look.push_back(std::string(51, ' ') + Text(s, row, 52, 29));
    for (int row = 12; row <= 21; ++row) look.push_back(s.t.Row(row));
    // Only a changed look is kept, so repeated probes of the same screen count once.
    if (looks.empty() || looks.back() != look) looks.push_back(look);
  };
  // The one-second gaps let the probe see the question before M and the filter menu before ESC.
  s.t.frontend.PushAt(1.0, CharKey('m'));
  s.t.frontend.PushAt(2.0, CharKey(27));
  BandpassFilter(s.session);

  // Exactly two looks means that no half-drawn screen was seen; it also guards the indexing below.
  ASSERT_EQ(looks.size(), 2u);
  // The first row kept is row 9, hence the shift by 9.
  const auto row = [&](size_t look, int r, int col, size_t length) {
    return looks[look][r - 9].substr(col - 1, length);
  };
  EXPECT_EQ(row(0, 9, 52, 22), std::string(22, ' '));
  EXPECT_EQ(row(0, 10, 52, 22), "      BANDWIDTH       ");
  EXPECT_EQ(row(0, 11, 52, 22), std::string(22, ' '));
  EXPECT_EQ(row(0, 13, 1, 80), std::string(30, ' ') + "Press ESC to Exit" + std::string(33, ' '));
  EXPECT_EQ(row(0, 15, 23, 33), " Main or Sub VFO ( Press M or S )");
  EXPECT_EQ(row(0, 17, 1, 80), std::string(80, ' '));
  EXPECT_EQ(row(0, 20, 1, 80), std::string(80, ' '));

  const std::string menu[] = {"Filter -  Press", " 2.4   -    1  ", " 2.0   -    2  ",
                              " 500   -    3  ", " 250   -    4  "};
  for (int i = 0; i < 5; ++i) {
    const int r = 17 + i;
    EXPECT_EQ(row(1, r, 1, 80), std::string(32, ' ') + menu[i] + std::string(33, ' ')) << r;
  }
  EXPECT_EQ(row(1, 15, 23, 33), " Main or Sub VFO ( Press M or S )");
  for (int r = 13; r <= 25; ++r) EXPECT_EQ(s.t.Row(r), std::string(80, ' ')) << r;
}

// The reset limit of 1000 would hold an old peak for long if the menu used it. The reading drops
// from 150 to 20 after two seconds, and ESC comes only at four, so there is time for the peak in
// row 5 to follow the reading in row 3.
TEST(BandpassFilter, PollsOnAStateOfItsOwnWhosePeakIsAlwaysTheCurrentReading) {
  StationFixture s;
  s.OpenLinkOnBlankScreen();
  s.session.settings.meter_reset_limit = 1000;
  s.radio.state().meter = {150, 150, 150, 0, 0};
  s.probe = [&] {
    if (s.t.clock.MonotonicSeconds() > 2.0) s.radio.state().meter = {20, 20, 20, 0, 0};
  };
  s.t.frontend.PushAt(1.0, CharKey('S'));
  s.t.frontend.PushAt(4.0, CharKey(27));
  BandpassFilter(s.session);
  EXPECT_EQ(Text(s, 3, 66, 9), "3        ");
  EXPECT_EQ(Text(s, 5, 66, 9), "3        ");
  // Zero counts show that the menu's polling did not run on the session's state.
  EXPECT_EQ(s.session.poll.meter.meter_count, 0.0);
  EXPECT_EQ(s.session.poll.flag_poll_count, 0);
}

// Through the whole program: B needs no clearing from the main loop, which afterwards goes on
// with the S-graph from its second column.
TEST(BandpassKeyInTheProgram, BSendsTheFilterAndTheMainLoopGoesOn) {
  struct Case {
    std::string keys;
    Frames frames;
  };
  const Case cases[] = {
      {"BM3", {"00 00 00 02 8C"}},
      {"bs1", {"00 00 00 80 8C"}},
      {"B\x1b", {}},
      {"bS\x1b", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    StationFixture s;
    s.WriteConfig("1");
    s.Type("\r" + c.keys);
    // Q and y come late enough for the menu to be finished; they end the program, without which
    // RunProgram would not return.
    s.t.frontend.PushAt(3.0, CharKey('Q'));
    s.t.frontend.PushAt(3.0, CharKey('y'));
    s.RunProgram();
    EXPECT_EQ(s.CommandFrames(), c.frames);
    // Its own two clearings, then the quit question's.
    EXPECT_EQ(TonesHz(s), (std::vector<int>{800, 900, 800, 900, 800, 900}));
  }
}

TEST(BandpassKeyInTheProgram, TheGraphGoesOnFromItsSecondColumnAfterwards) {
  StationFixture s;
  s.WriteConfig("1");
  s.Type("\r");
  bool menu_seen = false;
  std::vector<int> first_columns;
  s.probe = [&] {
    // The graph has already run once before the menu, so its earlier pixels must not be taken for
    // the restart.
    if (Text(s, 17, 33, 15) == "Filter -  Press") menu_seen = true;
    // Colour 1 is the background. The first other colour in column 1 marks the restarted graph,
    // and the columns are copied only then, before later columns can fill in.
    if (menu_seen && first_columns.empty() && s.t.console.screen().PixelAt(1, 332) != 1) {
      for (int x = 0; x <= 2; ++x) first_columns.push_back(s.t.console.screen().PixelAt(x, 332));
    }
  };
  s.t.frontend.PushAt(1.0, CharKey(27));  // the S-graph
  s.t.frontend.PushAt(2.0, CharKey('b'));
  s.t.frontend.PushAt(2.0, CharKey('s'));
  s.t.frontend.PushAt(3.0, CharKey('4'));
  s.t.frontend.PushAt(5.0, CharKey('Q'));
  s.t.frontend.PushAt(5.0, CharKey('y'));
  s.RunProgram();
  EXPECT_EQ(s.CommandFrames(), Frames{"00 00 00 83 8C"});
  // Column 0 stays blank; column 1 has the red cap dot of a zero reading.
  EXPECT_EQ(first_columns, (std::vector<int>{1, 4, 1}));
}

}  // namespace
}  // namespace pelmo
