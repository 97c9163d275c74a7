// However the program ends while the radio transmits, the last frame on the line is transmit off.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "link/command_set.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

constexpr char kTransmitOff[] = "00 00 00 00 0F";

// Passes the title, keys the radio with Enter, and three seconds later (a few polls on) lets
// `end_it` end the program from inside a reply read, where a signal or a failure would come.
struct EndCase {
  const char* name;
  bool transmit;
  std::function<void(StationFixture&)> end_it;
  int exit_code;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class UnkeyOnExit : public ::testing::TestWithParam<EndCase> {};

TEST_P(UnkeyOnExit, TheLastFrameIsTransmitOffOnlyWhenTransmitting) {
  const EndCase& c = GetParam();
  StationFixture s;
  s.FollowTransmit();
  s.WriteConfig("1");
  s.Type(c.transmit ? "\r\r" : "\r");
  bool ended = false;
  s.probe = [&] {
    if (ended || s.t.clock.MonotonicSeconds() < 3) return;
    ended = true;
    c.end_it(s);
  };
  int exit_code = -1;
  try {
    exit_code = s.RunProgram().exit_code;
  } catch (const std::runtime_error&) {
    exit_code = -2;  // not one of the program's own ends: it goes on to main()
  }
  EXPECT_EQ(exit_code, c.exit_code);
  const std::vector<std::string> frames = s.radio.FramesText();
  ASSERT_FALSE(frames.empty());
  if (c.transmit) {
    EXPECT_EQ(s.radio.open_ports(), 0) << "closed right after";
    EXPECT_EQ(frames.back(), kTransmitOff);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), kTransmitOff), 1);
  } else {
    EXPECT_EQ(std::count(frames.begin(), frames.end(), kTransmitOff), 0);
  }
}

void Signal(StationFixture&) { throw ProgramEnd{130, "pelmo: stopped by SIGINT"}; }
void DeviceFault(StationFixture& s) { s.radio.FailReads(kErrDeviceFault); }
void SilentRadio(StationFixture& s) { s.radio.SetSilent(true); }
void Unexpected(StationFixture&) { throw std::runtime_error("not one of ours"); }

INSTANTIATE_TEST_SUITE_P(
    Ends, UnkeyOnExit,
    ::testing::Values(EndCase{"SignalWhileTransmitting", true, Signal, 130},
                      EndCase{"SignalWhileReceiving", false, Signal, 130},
                      EndCase{"DeviceFaultWhileTransmitting", true, DeviceFault, 1},
                      EndCase{"RadioGoneSilentWhileTransmitting", true, SilentRadio, 1},
                      EndCase{"UnexpectedFailureWhileTransmitting", true, Unexpected, -2}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(UnkeyOnExitMidExchange, TransmitOffGoesOutWithoutReadingTheRestOfTheReply) {
  StationFixture s;
  s.FollowTransmit();
  s.WriteConfig("1");
  s.Type("\r\r");
  int reads_after_end = 0;
  bool ended = false;
  s.probe = [&] {
    if (ended) ++reads_after_end;
    if (ended || s.t.clock.MonotonicSeconds() < 3) return;
    ended = true;
    throw ProgramEnd{143, "pelmo: stopped by SIGTERM"};
  };
  s.RunProgram();
  const auto& frames = s.radio.frames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(FrameText(frames.back().bytes), kTransmitOff);
  EXPECT_EQ(reads_after_end, 0);
}

// The radio keyed somewhere else than on the main screen: on the scan's wait screen, or by a
// sharing program while the memory menu waits, which sends its frames at an exchange boundary.
// However the program ends after that, the radio is unkeyed on the way out.
struct KeyedElsewhere {
  const char* name;
  std::function<void(StationFixture&)> key_it;
};

// Keys typed one by one from `at_s` on, at a person's pace.
void TypeFrom(StationFixture& s, double at_s, std::string_view keys) {
  for (const char key : keys) {
    s.t.frontend.PushAt(at_s, CharKey(key));
    at_s += 0.3;
  }
}

// A manual scan from 14.3 to 14.42 MHz in 1 kHz steps, USB, looping, no wait, S-pause at S9 (the
// radio stays on 14.25 MHz, below the range's end, so the scan steps on); Space opens the wait
// screen and Enter keys the radio there.
void KeyOnTheScansWaitScreen(StationFixture& s) {
  TypeFrom(s, 0, "\r*s143\r1442\r01\r2yn9");
  TypeFrom(s, 10.05, " \r");
}

// M opens the memory menu; two seconds later a sharing program keys the radio.
void KeyFromASharingProgramInTheMemoryMenu(StationFixture& s) {
  TypeFrom(s, 0, "\rm");
  bool keyed = false;
  s.t.console.SetBoundaryService([&s, keyed]() mutable {
    if (keyed || s.t.clock.MonotonicSeconds() < 2 || !s.link.is_open()) return;
    keyed = true;
    s.link.Send(Transmit(true));
  });
}

struct ElsewhereEndCase {
  KeyedElsewhere keyed;
  EndCase end;
};

void PrintTo(const ElsewhereEndCase& c, std::ostream* out) {
  *out << c.keyed.name << " then " << c.end.name;
}

class UnkeyOnExitKeyedElsewhere : public ::testing::TestWithParam<ElsewhereEndCase> {};

TEST_P(UnkeyOnExitKeyedElsewhere, TheLastFrameIsTransmitOff) {
  const ElsewhereEndCase& c = GetParam();
  StationFixture s;
  s.FollowTransmit();
  s.WriteConfig("1");
  c.keyed.key_it(s);
  bool ended = false;
  s.probe = [&] {
    if (ended || s.t.clock.MonotonicSeconds() < 14) return;
    ended = true;
    c.end.end_it(s);
  };
  int exit_code = -1;
  try {
    exit_code = s.RunProgram().exit_code;
  } catch (const std::runtime_error&) {
    exit_code = -2;
  }
  s.t.console.SetBoundaryService({});
  EXPECT_EQ(exit_code, c.end.exit_code);
  const std::vector<std::string> frames = s.radio.FramesText();
  ASSERT_NE(std::find(frames.begin(), frames.end(), "00 00 00 01 0F"), frames.end())
      << "never keyed";
  EXPECT_EQ(frames.back(), kTransmitOff);
  EXPECT_EQ(s.radio.open_ports(), 0);
}

std::vector<ElsewhereEndCase> ElsewhereEndCases() {
  const KeyedElsewhere places[] = {
      {"ScansWaitScreen", KeyOnTheScansWaitScreen},
      {"SharingProgramInTheMemoryMenu", KeyFromASharingProgramInTheMemoryMenu},
  };
  const EndCase ends[] = {{"Signal", true, Signal, 130},
                          {"DeviceFault", true, DeviceFault, 1},
                          {"RadioGoneSilent", true, SilentRadio, 1},
                          {"UnexpectedFailure", true, Unexpected, -2}};
  std::vector<ElsewhereEndCase> cases;
  for (const KeyedElsewhere& place : places) {
    for (const EndCase& end : ends) cases.push_back({place, end});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Ends, UnkeyOnExitKeyedElsewhere, ::testing::ValuesIn(ElsewhereEndCases()),
                         [](const ::testing::TestParamInfo<ElsewhereEndCase>& info) {
                           return std::string(info.param.keyed.name) + "_" + info.param.end.name;
                         });

}  // namespace
}  // namespace pelmo
