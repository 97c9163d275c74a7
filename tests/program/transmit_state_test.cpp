// Whether the radio transmits is one fact, whoever keyed it: the loops that tune the radio never
// tune it while it transmits, and the meter's labels follow it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "link/command_set.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

constexpr char kKeyed[] = "00 00 00 01 0F";
constexpr char kUnkeyed[] = "00 00 00 00 0F";

// Keys typed one by one from `at_s` on, at a person's pace.
void TypeFrom(StationFixture& s, double at_s, std::string_view keys) {
  for (const char key : keys) {
    s.t.frontend.PushAt(at_s, CharKey(key));
    at_s += 0.3;
  }
}

// Runs the program until `end_s` of the fake clock, then ends it as a signal would.
void RunUntil(StationFixture& s, double end_s, const std::function<void()>& meanwhile = {}) {
  s.probe = [&s, end_s, meanwhile] {
    if (meanwhile) meanwhile();
    if (s.t.clock.MonotonicSeconds() >= end_s) throw ProgramEnd{143, "pelmo: stopped by SIGTERM"};
  };
  s.RunProgram();
}

// A frame of a tuning loop: a frequency, a memory recall or write, and the memory-functions reset
// before each channel is programmed. (The mode chosen on the scan's entry screen, and the memory
// menu's own 0x81 on entry, are single actions of the operator's, as O on the main screen is.)
bool Tunes(const Frame& frame) {
  switch (frame[4]) {
    case opcode::kSetMainFrequency:
    case opcode::kSetSubFrequency:
    case opcode::kRecallMemory:
    case opcode::kWriteMemory:
      return true;
    case opcode::kMemoryFunctions:
      return frame[3] == 0;
    default:
      return false;
  }
}

// The tuning frames written while the program's own transmit frames left the radio keyed.
std::vector<std::string> TunedWhileKeyed(const StationFixture& s) {
  std::vector<std::string> out;
  bool keyed = false;
  for (const auto& sent : s.radio.frames()) {
    if (sent.bytes[4] == opcode::kTransmit) keyed = sent.bytes[3] != 0;
    if (keyed && Tunes(sent.bytes)) out.push_back(FrameText(sent.bytes));
  }
  return out;
}

size_t CountTuning(const StationFixture& s) {
  size_t n = 0;
  for (const auto& sent : s.radio.frames()) n += Tunes(sent.bytes) ? 1 : 0;
  return n;
}

// Keyed on the main screen (Enter), then a function that tunes the radio step after step.
struct TuningCase {
  const char* name;
  const char* keys;  // after the title's Enter and the Enter that keys the radio
  double end_s;
};

void PrintTo(const TuningCase& c, std::ostream* out) { *out << c.name; }

class KeyedThenTuned : public ::testing::TestWithParam<TuningCase> {};

TEST_P(KeyedThenTuned, TheLoopUnkeysBeforeItsFirstTuningFrame) {
  const TuningCase& c = GetParam();
  StationFixture s;
  s.FollowTransmit();
  s.WriteConfig("1");
  s.radio.state().memories[1] = ScriptedRadio::MakeRecord({.freq_10hz = 1'425'000, .mode = 1});
  s.radio.state().memories[2] = ScriptedRadio::MakeRecord({.freq_10hz = 705'000, .mode = 0});
  s.t.WriteFile("PR.MEM",
                "1,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0\r\n"
                "99,255,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
  TypeFrom(s, 0, std::string("\r\r") + c.keys);
  RunUntil(s, c.end_s);
  const std::vector<std::string> frames = s.radio.FramesText();
  ASSERT_NE(std::find(frames.begin(), frames.end(), kKeyed), frames.end()) << "never keyed";
  EXPECT_GT(CountTuning(s), 0u) << "the loop never tuned the radio";
  EXPECT_EQ(TunedWhileKeyed(s), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Loops, KeyedThenTuned,
    ::testing::Values(
        // 14.3 to 14.42 MHz in 1 kHz steps, USB, looping, no wait, S-pause at S9.
        TuningCase{"FrequencyScan", "*s143\r1442\r01\r2yn9", 12},
        TuningCase{"MemoryScan", "m*", 30}, TuningCase{"ProgrammingFromAFile", "mppr\r", 12},
        TuningCase{"ScanFromAFileToTheSubVfo", "mbpr\r", 12}),
    [](const ::testing::TestParamInfo<TuningCase>& info) { return std::string(info.param.name); });

// Keyed at the radio itself (its microphone: the flags say transmit) while the scan steps: the
// scan switches it to receive before its next step and steps on.
TEST(TransmitState, AScanUnkeysARadioKeyedAtTheRadioBeforeItsNextStep) {
  StationFixture s;
  s.FollowTransmit();
  s.WriteConfig("1");
  TypeFrom(s, 0, "\r*s143\r1442\r01\r2yn9");
  size_t steps_at_key = 0;
  bool keyed = false;
  RunUntil(s, 14, [&] {
    if (keyed || s.t.clock.MonotonicSeconds() < 9) return;
    keyed = true;
    s.radio.state().flags[0] = 0x80;
    steps_at_key = s.radio.FramesWithOpcode(opcode::kSetMainFrequency).size();
  });
  ASSERT_GT(steps_at_key, 0u) << "the scan had not started";
  const std::vector<std::string> frames = s.radio.FramesText();
  const auto off = std::find(frames.begin(), frames.end(), kUnkeyed);
  ASSERT_NE(off, frames.end()) << "the scan never unkeyed the radio";
  EXPECT_GT(s.radio.FramesWithOpcode(opcode::kSetMainFrequency).size(), steps_at_key + 2)
      << "the scan did not step on";
}

// A sharing program keys and unkeys the radio (its frames go out at an exchange boundary) while
// the main menu shows: the meter's labels follow, in their colours.
TEST(TransmitState, TheMeterLabelsFollowTheRadioWhoeverKeyedIt) {
  StationFixture s;
  s.FollowTransmit();
  s.WriteConfig("1");
  s.Type("\r");
  double next_s = 3;
  bool on = true;
  s.t.console.SetBoundaryService([&] {
    if (s.t.clock.MonotonicSeconds() < next_s || !s.link.is_open()) return;
    next_s = on ? 6 : 1e9;
    s.link.Send(Transmit(on));
    on = false;
  });
  std::vector<std::string> labels;
  std::vector<int> colours;
  double look_s = 2;
  RunUntil(s, 9, [&] {
    if (s.t.clock.MonotonicSeconds() < look_s) return;
    look_s += 3;
    labels.push_back(s.t.Row(3).substr(53, 11));
    colours.push_back(s.t.console.screen().CellAt(3, 54).fg);
  });
  s.t.console.SetBoundaryService({});
  EXPECT_EQ(labels, (std::vector<std::string>{"S-Meter = S", "Pwr Out = W", "S-Meter = S"}));
  EXPECT_EQ(colours, (std::vector<int>{14, 12, 14}));
}

}  // namespace
}  // namespace pelmo
