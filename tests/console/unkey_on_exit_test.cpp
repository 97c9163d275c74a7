// However the program ends while the radio transmits, the last frame on the line is transmit off.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/console/station_fixture.h"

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

}  // namespace
}  // namespace pelmo
