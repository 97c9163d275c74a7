/*
 * Checks that radio state survives as text: StateText writes a RadioState, and ParseState reads
 * text back as either a state or an error message. The cases go from a round trip, through
 * hand-written text compared with a changed StartState(), to a table of inputs that must be
 * refused.
 */
#include "sim/state_file.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmo::sim {
namespace {

TEST(StateFile, WhatIsWrittenReadsBackTheSame) {
  RadioState state = StartState();
  state.vfo_a = {.freq_10hz = 2107400,
                 .mode = Mode::kRtty,
                 .filter = 130,
                 .rx_clarifier = true,
                 .clarifier_offset_10hz = -250,
                 .shift = RepeaterShift::kMinus};
  state.dial_mode = DialMode::kMemoryTune;
  state.current_channel = 41;
  state.dual = state.sub_dial_locked = state.keypad_entry = true;
  state.memories[41] = RecordFromVfo(state.vfo_a);
  // Set after RecordFromVfo, whose result replaces the whole record and would otherwise overwrite
  // the mark.
  state.memories[41][14] = kSkipMark;
  const StateParse parsed = ParseState(StateText(state));
  ASSERT_TRUE(parsed.state) << parsed.error;
  EXPECT_TRUE(*parsed.state == state);
}

TEST(StateFile, AHandWrittenFileChangesOnlyWhatItNames) {
  const std::string text =
      "# my test radio\r\n"
      "\n"
      "vfo_b freq_10hz=2840000   mode=1\r\n"
      "\tsplit 1  # on\n"
      "keypad 1\n"
      "memory 42,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0";
  const StateParse parsed = ParseState(text);
  ASSERT_TRUE(parsed.state) << parsed.error;
  RadioState expected = StartState();
  expected.vfo_b.freq_10hz = 2840000;
  expected.vfo_b.mode = Mode::kUsb;
  expected.split = true;
  expected.keypad_entry = true;
  // Channel 42 in the text lands at index 41, because channels count from 1 there. Bytes 21, 190,
  // 104 make a frequency of 21 x 65536 + 190 x 256 + 104 = 1425000.
  expected.memories[41] = {0, 21, 190, 104, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(*parsed.state == expected);
}

TEST(StateFile, MistakesAreReportedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"split 2", "line 1: split is 0 or 1"},
      {"\nvfo_a freq=1", "line 2: unknown field freq"},
      {"vfo_a mode=7", "line 1: bad value for mode"},
      {"vfo_b freq_10hz=3000000", "line 1: bad value for freq_10hz"},
      {"vfo_a mode", "line 1: expected name=value, got mode"},
      {"memory 100,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "line 1: bad channel"},
      {"memory 1,0,0,0", "line 1: a memory needs 17 numbers"},
      {"memory 1,0,256,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "line 1: bad record byte 2"},
      {"dial mem", "line 1: dial is vfo, memory or memory_tune"},
      {"channel 0", "line 1: channel is 1 to 99"},
      {"volume 3", "line 1: unknown setting volume"},
      {"dual", "line 1: expected one value after dual"},
  };
  for (const Case& c : cases) {
    const StateParse parsed = ParseState(c.text);
    EXPECT_FALSE(parsed.state) << c.text;
    EXPECT_EQ(parsed.error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace pelmo::sim
