#include "memory/memory_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/ega_colours.h"
#include "link/command_set.h"
#include "tests/memory/memory_fixture.h"

namespace pelmo {
namespace {

const std::string kEsc = "\x1b";
using Fields = ScriptedRadio::RecordFields;

// The memory functions' state on a bench whose screen shows the memory data box.
struct ViewBench {
  ViewBench() { DrawMemoryDataBox(m.s.t.console); }

  ChannelShown Show(int channel, bool scanning = false) {
    memory.current_channel = channel;
    return ShowMemoryChannel(memory, scanning);
  }
  // The view of `channel` until the keys and an ESC after them are used up.
  void View(int channel, const std::string& keys) {
    memory.current_channel = channel;
    m.Type(keys + kEsc);
    MemoryView(memory);
  }

  MemoryFixture m;
  MemoryState memory{m.s.session};
};

TEST(ShowMemoryChannel, WritesEachFieldOfTheRecord) {
  struct Case {
    Fields fields;
    int row;
    int col;
    std::string text;
  };
  const Case cases[] = {
      // The frequency field, its "." over column 17.
      {{.freq_10hz = 1'425'000, .mode = 1}, 15, 15, "14.250.00"},
      {{.freq_10hz = 705'000, .mode = 0}, 15, 15, " 7.050.00"},
      {{.freq_10hz = 50'000, .mode = 3}, 15, 15, "  .500.00"},
      // The frequency as stored: the clarifier offset is not added, even with the clarifier on.
      {{.freq_10hz = 1'425'000, .clarifier_state = 2, .offset_10hz = 250, .mode = 1},
       15,
       15,
       "14.250.00"},
      // Mode and filter.
      {{.mode = 3, .filter = 0}, 15, 33, "AM    6.0 Khz"},
      {{.mode = 4, .filter = 0}, 15, 33, "FM            "},
      {{.mode = 1, .filter = 128}, 15, 33, "USB   2.4 Khz"},
      {{.mode = 0, .filter = 1}, 15, 33, "LSB   2.0 Khz"},
      {{.mode = 5, .filter = 130}, 15, 33, "RTTY  500 Hz "},
      {{.mode = 6, .filter = 3}, 15, 33, "PKT   250 Hz "},
      {{.mode = 3, .filter = 4}, 15, 33, "AM    2.4 Khz"},
      // The switches, the main VFO's strip with its short T and R.
      {{.clarifier_state = 0}, 17, 3, " *   *  * "},
      {{.clarifier_state = 12}, 17, 3, " *   *  * "},
      {{.clarifier_state = 9}, 17, 3, "-RPT T  * "},
      {{.clarifier_state = 10}, 17, 3, "-RPT *  R "},
      {{.clarifier_state = 5}, 17, 3, "+RPT Tx * "},
      {{.clarifier_state = 3}, 17, 3, " *   Tx Rx"},
      // The clarifier offset in kHz, two blanks after it.
      {{.offset_10hz = 250}, 17, 25, " 2.5   "},
      {{.offset_10hz = -250}, 17, 25, "-2.5   "},
      {{.offset_10hz = -50}, 17, 25, "-.5    "},
      {{.offset_10hz = 0}, 17, 25, " 0     "},
      // The skip mark: the eight values exactly.
      {{.skip = 0}, 17, 40, "SCAN"},
      {{.skip = 7}, 17, 40, "SCAN"},
      {{.skip = 131}, 17, 40, "SCAN"},
      {{.skip = 1}, 17, 40, "SKIP"},
      {{.skip = 129}, 17, 40, "SKIP"},
      // Byte 1 of 128 is still a channel with data.
      {{.freq_10hz = 1'425'000, .byte1 = 128}, 15, 15, "14.250.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ViewBench v;
    v.m.SetChannel(7, c.fields);
    v.Show(7);
    EXPECT_EQ(v.m.TextAt(c.row, c.col, c.text.size()), c.text);
  }
}

TEST(ShowMemoryChannel, AsksTheRadioForTheChannelAndSaysWhatItFound) {
  struct Case {
    Fields fields;
    bool empty;
    bool marked_skip;
  };
  const Case cases[] = {
      {{.mode = 1}, false, false},
      {{.mode = 1, .skip = 33}, false, true},
      {{.mode = 1, .byte1 = 128}, false, false},
      {{.mode = 1, .byte1 = 129}, true, false},
      // An empty channel is never reported SKIP.
      {{.mode = 1, .byte1 = 255, .skip = 1}, true, false},
  };
  for (const Case& c : cases) {
    for (const bool scanning : {false, true}) {
      ViewBench v;
      v.m.SetChannel(42, c.fields);
      const ChannelShown shown = v.Show(42, scanning);
      EXPECT_EQ(shown.empty, c.empty);
      EXPECT_EQ(shown.marked_skip, c.marked_skip);
      const std::vector<Frame> requests = v.m.s.radio.FramesWithOpcode(opcode::kStatusUpdate);
      ASSERT_FALSE(requests.empty());
      EXPECT_EQ(FrameText(requests.front()), "2A 00 00 04 10");
    }
  }
}

TEST(ShowMemoryChannel, AnEmptyChannelBlanksTheFieldsAndLeavesTheLabels) {
  ViewBench v;
  v.m.SetChannel(7, {.freq_10hz = 1'425'000,
                     .clarifier_state = 9,
                     .offset_10hz = 250,
                     .mode = 3,
                     .filter = 0,
                     .skip = 1});
  v.Show(7);
  EXPECT_EQ(v.memory.blank_marker, std::string(11, ' '));
  const auto blanks = [](size_t n) { return std::string(n, ' '); };
  EXPECT_EQ(v.m.TextAt(15, 1, 50), "   MEM Freq = 14.250.00  Mode = AM    6.0 Khz" + blanks(5));
  EXPECT_EQ(v.m.TextAt(17, 1, 50),
            "  -RPT T  *  Clar OS =   2.5" + blanks(11) + "SKIP" + blanks(7));
  v.Show(8);
  EXPECT_EQ(v.memory.blank_marker, " (BLANK)");
  EXPECT_EQ(v.m.TextAt(15, 1, 50), "   MEM Freq =" + blanks(12) + "Mode =" + blanks(19));
  EXPECT_EQ(v.m.TextAt(17, 1, 50), blanks(13) + "Clar OS =" + blanks(28));
}

TEST(ShowMemoryChannel, WhileScanningAnEmptyChannelChangesNothing) {
  ViewBench v;
  v.m.SetChannel(7, {.freq_10hz = 705'000, .mode = 2, .skip = 0});
  v.Show(7, true);
  const std::string row15 = v.m.s.t.Row(15);
  const std::string row17 = v.m.s.t.Row(17);
  v.Show(8, true);
  EXPECT_EQ(v.m.s.t.Row(15), row15);
  EXPECT_EQ(v.m.s.t.Row(17), row17);
  EXPECT_EQ(v.memory.blank_marker, std::string(11, ' '));
  EXPECT_EQ(v.memory.skip_mark, 0);
}

TEST(ShowMemoryChannel, ModeAndFilterTextsCarryOverFromChannelToChannel) {
  struct Case {
    std::vector<Fields> shown_before;  // on channels 1, 2, ...
    Fields last;
    std::string mode_and_filter;  // row 15 from column 33
  };
  const Case cases[] = {
      // A mode byte outside the table writes nothing before any mode was shown ...
      {{}, {.mode = 9, .filter = 1}, "      2.0 Khz"},
      // ... and the mode last shown after one, even across an empty channel.
      {{{.mode = 1}, {.byte1 = 255}}, {.mode = 9, .filter = 1}, "USB   2.0 Khz"},
      // Filter code 4 writes nothing outside AM: the filter text before stays.
      {{{.mode = 3, .filter = 0}}, {.mode = 2, .filter = 4}, "CW    6.0 Khz"},
      {{{.mode = 1, .filter = 2}}, {.mode = 2, .filter = 100}, "CW    500 Hz "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode_and_filter);
    ViewBench v;
    int channel = 1;
    for (const Fields& fields : c.shown_before) {
      v.m.SetChannel(channel, fields);
      v.Show(channel++);
    }
    v.m.SetChannel(channel, c.last);
    v.Show(channel);
    EXPECT_EQ(v.m.TextAt(15, 33, c.mode_and_filter.size()), c.mode_and_filter);
  }
}

TEST(DrawMemoryDataBox, FrameAndShadowAndLabelsInTheirColours) {
  ViewBench v;
  const ScreenModel& screen = v.m.s.t.console.screen();
  // The frame "d58 r375 u58 l375" from (5, 189), the shadow from (6, 248) to the right and below.
  EXPECT_EQ(screen.PixelAt(5, 189), ega::kRed);
  EXPECT_EQ(screen.PixelAt(5, 247), ega::kRed);
  EXPECT_EQ(screen.PixelAt(380, 189), ega::kRed);
  EXPECT_EQ(screen.PixelAt(200, 247), ega::kRed);
  EXPECT_EQ(screen.PixelAt(6, 248), ega::kDarkGrey);
  EXPECT_EQ(screen.PixelAt(382, 249), ega::kDarkGrey);
  EXPECT_EQ(screen.PixelAt(381, 190), ega::kDarkGrey);
  EXPECT_EQ(screen.PixelAt(200, 249), ega::kDarkGrey);
  EXPECT_EQ(screen.PixelAt(200, 220), ega::kBlue);

  EXPECT_EQ(v.m.TextAt(15, 3, 12), " MEM Freq = ");
  EXPECT_EQ(v.m.TextAt(15, 26, 6), "Mode =");
  EXPECT_EQ(v.m.TextAt(17, 14, 9), "Clar OS =");
  EXPECT_EQ(screen.CellAt(15, 4).fg, ega::kYellow);
  EXPECT_EQ(screen.CellAt(17, 14).fg, ega::kYellow);
  EXPECT_EQ(screen.CellAt(15, 4).bg, ega::kBlue);
  // What follows is in white on blue.
  v.m.SetChannel(7, {.freq_10hz = 1'425'000, .mode = 1});
  v.Show(7);
  EXPECT_EQ(screen.CellAt(15, 16).fg, ega::kWhite);
  EXPECT_EQ(screen.CellAt(17, 40).fg, ega::kWhite);
}

TEST(MemoryView, ShowsTheHeaderAndTheKeyHelp) {
  ViewBench v;
  v.m.SetChannel(10, {.freq_10hz = 1'425'000, .mode = 1});
  // Channel 10, the empty channel 9 before it, then channel 10 again.
  v.View(10, "-+");
  const std::string data_marker(11, ' ');
  EXPECT_TRUE(v.m.Seen(16, 54, "Viewing CH  10 " + data_marker));
  // The marker rubs out what the longer header left.
  EXPECT_TRUE(v.m.Seen(16, 54, "Viewing CH  9  (BLANK)    "));
  EXPECT_EQ(v.m.TextAt(16, 54, 27), "Viewing CH  10 " + data_marker + " ");
  struct Case {
    int row;
    int col;
    std::string text;
  };
  const Case cases[] = {
      {20, 3, "+ - = Change Mem View  UP or DWN 1 CH    W = Write MAIN Display to this Mem"},
      {21, 3, " G  = Go to This Mem on Main             S = Toggle SKIP/SCAN for this Mem"},
      {22, 3, " C  = Clear This Radio Memory            * = Scan Radio Memory "},
      {25, 24, " ESC = Return to Memory Menu"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(v.m.TextAt(c.row, c.col, c.text.size()), c.text);
    EXPECT_EQ(v.m.s.t.console.screen().CellAt(c.row, c.col + 1).fg, ega::kWhite);
  }
}

TEST(MemoryView, KeysStepTheChannelAndActOnIt) {
  struct Case {
    int channel;
    std::string keys;  // ESC after them
    std::vector<int> requested;
    std::vector<std::string> commands;
  };
  // Channel 7 holds data marked SCAN, channel 8 data marked SKIP; the others are empty.
  const Case cases[] = {
      {1, "-", {1, 99}, {}},
      {99, "+", {99, 1}, {}},
      {98, "++", {98, 99, 1}, {}},
      {2, "--", {2, 1, 99}, {}},
      // From channel 00 of the entry, "-" goes round to 99 as from 1.
      {0, "-", {0, 99}, {}},
      {0, "+", {0, 1}, {}},
      // Keys without an action, "=" of the help line too, ask nothing.
      {7, "=x? \r", {7}, {}},
      {7, "W", {7, 7}, {"00 00 00 07 03"}},
      {7, "w", {7, 7}, {"00 00 00 07 03"}},
      {7, "C", {7, 7}, {"00 00 01 07 03"}},
      // G recalls the channel and waits for the next key without asking again.
      {7, "g", {7}, {"00 00 00 07 02"}},
      {7, "G+", {7, 8}, {"00 00 00 07 02"}},
      // S turns the mark over.
      {7, "s", {7, 7}, {"00 00 01 07 8D"}},
      {8, "S", {8, 8}, {"00 00 00 08 8D"}},
      // An empty channel has no mark to turn over, whatever mark was held before.
      {9, "s", {9}, {}},
      {8, "+s", {8, 9}, {}},
      {6, "+-s", {6, 7, 6}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channel) + " " + c.keys);
    ViewBench v;
    v.m.SetChannel(7, {.freq_10hz = 1'425'000, .mode = 1, .skip = 0});
    v.m.SetChannel(8, {.freq_10hz = 705'000, .mode = 0, .skip = 129});
    v.View(c.channel, c.keys);
    EXPECT_EQ(v.m.ChannelsRequested(), c.requested);
    EXPECT_EQ(v.m.Commands(), c.commands);
    EXPECT_EQ(v.m.Beeps(), 0);
    EXPECT_EQ(v.m.s.t.frontend.keys_left(), 0u);
  }
}

// The screen's skip field and header as they changed, each text kept once while it stays.
std::vector<std::string> SkipAndHeaderShown(const MemoryFixture& m) {
  std::vector<std::string> shown;
  for (const auto& screen : m.screens) {
    if (screen[15].compare(53, 10, "Viewing CH") != 0) continue;
    const std::string text = screen[16].substr(39, 4) + "|" + screen[15].substr(53, 22);
    if (shown.empty() || shown.back() != text) shown.push_back(text);
  }
  return shown;
}

TEST(MemoryView, EveryChangeShowsWhatTheRadioNowHolds) {
  ViewBench v;
  v.m.SetChannel(7, {.freq_10hz = 705'000, .mode = 0, .skip = 0});
  ScriptedRadio& radio = v.m.s.radio;
  // The radio carries out the view's commands on its memories.
  radio.SetResponder([&radio](const Frame& frame) {
    auto& memories = radio.state().memories;
    if (frame[4] == opcode::kMemorySkip) memories[frame[3]][14] = frame[2];
    if (frame[4] == opcode::kWriteMemory && frame[2] == 1) memories.erase(frame[3]);
    if (frame[4] == opcode::kWriteMemory && frame[2] == 0) {
      memories[frame[3]] = radio.state().main_record;
    }
    return radio.DefaultReply(frame);
  });
  v.View(7, "ssCsW");
  const std::string with_data = "|Viewing CH  7 " + std::string(8, ' ');
  EXPECT_EQ(SkipAndHeaderShown(v.m),
            (std::vector<std::string>{"SCAN" + with_data, "SKIP" + with_data, "SCAN" + with_data,
                                      "    |Viewing CH  7  (BLANK)", "SCAN" + with_data}));
  // S on the cleared channel sent nothing.
  EXPECT_EQ(v.m.Commands(), (std::vector<std::string>{"00 00 01 07 8D", "00 00 00 07 8D",
                                                      "00 00 01 07 03", "00 00 00 07 03"}));
  EXPECT_EQ(v.m.TextAt(15, 15, 9), "14.250.00");
}

TEST(MemoryView, ThroughTheMenuVAndTheChannelOpenTheView) {
  MemoryFixture m;
  m.SetChannel(7, {.freq_10hz = 1'425'000, .mode = 1});
  m.RunMenu("v07\r+" + kEsc + kEsc);
  EXPECT_TRUE(m.Seen(16, 54, "Viewing CH  7 "));
  EXPECT_TRUE(m.Seen(15, 3, " MEM Freq = 14.250.00  Mode = USB   2.4 Khz"));
  EXPECT_TRUE(m.Seen(16, 54, "Viewing CH  8  (BLANK)"));
  EXPECT_EQ(m.ChannelsRequested(), (std::vector<int>{7, 8}));
  // ESC in the view goes back to the menu, which is shown again.
  EXPECT_EQ(m.Commands(), (std::vector<std::string>{kMenuFrame, kMenuFrame}));
}

}  // namespace
}  // namespace pelmo
