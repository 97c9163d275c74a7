#include "sim/simulated_radio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/radio_model.h"

namespace pelmo::sim {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kFlagsRequest = {0, 0, 0, 0, 0xFA};
const Bytes kMainRequest = {0, 0, 0, 2, 0x10};
const Bytes kBothRequest = {0, 0, 0, 3, 0x10};
const Bytes kFineStepUp = {0, 0, 0, 0, 0x8E};
constexpr double kByte = 11.0 / 4800.0;

Bytes TakeAll(SimulatedRadio& radio, double now_s) {
  Bytes out(4096);
  out.resize(radio.Transmit(out, now_s));
  return out;
}

// The arrival time of every reply byte, read one at a time at the times the radio announces.
std::vector<double> ArrivalTimes(SimulatedRadio& radio) {
  std::vector<double> times;
  uint8_t byte = 0;
  while (const auto next_s = radio.NextByteTime()) {
    EXPECT_EQ(radio.Transmit({&byte, 1}, *next_s - 1e-9), 0u) << "no byte before its time";
    EXPECT_EQ(radio.Transmit({&byte, 1}, *next_s), 1u);
    times.push_back(*next_s);
  }
  return times;
}

SimOptions Paced() { return SimOptions{}; }

SimOptions Unpaced() {
  SimOptions options;
  options.paced = false;
  return options;
}

TEST(SimulatedRadioPacing, RequestAndReplyTakeElevenBitTimesAByte) {
  SimulatedRadio radio(Paced());
  radio.Receive(kFlagsRequest, 1.0);
  const std::vector<double> times = ArrivalTimes(radio);
  ASSERT_EQ(times.size(), 5u);
  // The frame is complete when its fifth byte has arrived; the reply then follows byte by byte.
  for (size_t i = 0; i < times.size(); ++i)
    EXPECT_DOUBLE_EQ(times[i], 1.0 + static_cast<double>(5 + i + 1) * kByte);
}

TEST(SimulatedRadioPacing, TurnaroundAndLateReplyDelayTheFirstByte) {
  SimOptions options = Paced();
  options.turnaround_s = 0.010;
  options.faults.late_reply_s = 0.200;
  SimulatedRadio radio(options);
  radio.Receive(kFlagsRequest, 0);
  const std::vector<double> times = ArrivalTimes(radio);
  ASSERT_EQ(times.size(), 5u);
  EXPECT_NEAR(times[0], 6 * kByte + 0.210, 1e-12);
  EXPECT_NEAR(times[4] - times[0], 4 * kByte, 1e-12);
}

TEST(SimulatedRadioPacing, LongBurstsKeepExactDeadlines) {
  SimulatedRadio radio(Paced());
  // 100 fine steps and a poll written in one go: the poll completes behind 505 bytes.
  Bytes burst;
  for (int i = 0; i < 100; ++i) burst.insert(burst.end(), kFineStepUp.begin(), kFineStepUp.end());
  burst.insert(burst.end(), kBothRequest.begin(), kBothRequest.end());
  radio.Receive(burst, 0);
  const std::vector<double> times = ArrivalTimes(radio);
  ASSERT_EQ(times.size(), 32u);
  EXPECT_NEAR(times.front(), 506 * kByte, 1e-12);
  EXPECT_NEAR(times.back(), 537 * kByte, 1e-12);
  EXPECT_EQ(radio.model().state().vfo_a.freq_10hz, 1419600u);
}

TEST(SimulatedRadioPacing, WritesQueueBehindEachOtherOnBothLines) {
  SimulatedRadio radio(Paced());
  radio.Receive(kMainRequest, 0);
  // Written while the first is still on the line: it starts when the first has gone.
  radio.Receive(kFlagsRequest, 2 * kByte);
  const std::vector<double> times = ArrivalTimes(radio);
  ASSERT_EQ(times.size(), 21u);
  EXPECT_NEAR(times[15], 21 * kByte, 1e-12) << "last byte of the record";
  // The flags request was complete at 10 byte times, but its reply waits for the record's.
  EXPECT_NEAR(times[16], 22 * kByte, 1e-12);
}

TEST(SimulatedRadioPacing, FramesMayArriveInPieces) {
  SimulatedRadio radio(Unpaced());
  radio.Receive(Bytes{0, 0}, 0);
  EXPECT_FALSE(radio.NextByteTime());
  // The rest comes soon enough to belong to the same frame (see the resynchronising below).
  radio.Receive(Bytes{0, 0, 0xFA, 0, 0}, 0.01);
  EXPECT_EQ(TakeAll(radio, 0.01), (Bytes{8, 32, 0, 0x10, 0x00}));
  // The last two bytes began the next frame; a reset forgets them.
  radio.ResetFrame();
  radio.Receive(kFlagsRequest, 0.6);
  EXPECT_EQ(TakeAll(radio, 0.6).size(), 5u);
}

// A client that leaves in the middle of a frame must not shift the next client's frames: the
// part of a frame is dropped once it is older than five bytes' line time (5 x 11/4800 s =
// 11.46 ms) and 50 ms, 0.061458 s in all, when the next byte comes.
TEST(SimulatedRadioPacing, APartOfAFrameLeftTooLongIsDropped) {
  struct Case {
    const char* what;
    bool paced;
    Bytes first;  // written at 0
    Bytes rest;   // written at rest_at_s
    double rest_at_s;
    bool answered;  // the flags request they make up (or the last one) gets its reply
  };
  const Bytes kFirstThree = {0, 0, 0};
  const Bytes kLastTwo = {0, 0xFA};
  const Case cases[] = {
      // Unpaced, every byte arrives when it is written: the last one at 0.0614 s is in time.
      {"unpaced, just in time", false, kFirstThree, kLastTwo, 0.0614, true},
      {"unpaced, too late", false, kFirstThree, kLastTwo, 0.0616, false},
      // Paced, the first byte arrives at 2.29 ms and the last 2 x 2.29 ms after its write.
      {"paced, just in time", true, kFirstThree, kLastTwo, 0.0591, true},
      {"paced, too late", true, kFirstThree, kLastTwo, 0.0593, false},
      // A new client a second later: its whole frame is answered, not shifted by two bytes.
      {"unpaced, the next client", false, {0, 0}, kFlagsRequest, 1.0, true},
      {"paced, the next client", true, {0, 0}, kFlagsRequest, 1.0, true},
  };
  for (const Case& c : cases) {
    SimulatedRadio radio(c.paced ? Paced() : Unpaced());
    radio.Receive(c.first, 0);
    radio.Receive(c.rest, c.rest_at_s);
    EXPECT_EQ(TakeAll(radio, c.rest_at_s + 1), c.answered ? (Bytes{8, 32, 0, 0x10, 0x00}) : Bytes{})
        << c.what;
  }
}

TEST(SimulatedRadioPacing, AResetDropsTheRepliesStillOnTheirWay) {
  SimulatedRadio radio(Paced());
  radio.Receive(kBothRequest, 0);
  ASSERT_EQ(TakeAll(radio, 20 * kByte).size(), 15u);
  radio.ResetFrame();
  EXPECT_FALSE(radio.NextByteTime());
  // The next request is answered as if the line had been quiet.
  radio.Receive(kFlagsRequest, 21 * kByte);
  const std::vector<double> times = ArrivalTimes(radio);
  ASSERT_EQ(times.size(), 5u);
  EXPECT_NEAR(times[0], 27 * kByte, 1e-12);
}

TEST(SimulatedRadioPacing, UnpacedRepliesComeAtOnce) {
  SimulatedRadio radio(Unpaced());
  radio.Receive(kBothRequest, 3.0);
  EXPECT_EQ(radio.NextByteTime(), 3.0);
  EXPECT_EQ(TakeAll(radio, 3.0).size(), 32u);
  EXPECT_FALSE(radio.NextByteTime());
}

// The faults, played on four flags requests in a row (exchanges 0 to 3).
struct FaultCase {
  std::string name;
  Faults faults;
  std::vector<size_t> reply_sizes;
};

// Names the case, not its bytes, in test listings.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, PlaysTheFaultOnTheNamedExchange) {
  SimOptions options = Unpaced();
  options.faults = GetParam().faults;
  SimulatedRadio radio(options);
  std::vector<size_t> sizes;
  for (int i = 0; i < 4; ++i) {
    radio.Receive(kFlagsRequest, i);
    // A command without a reply is carried out whatever the faults, and counts no exchange.
    radio.Receive(kFineStepUp, i);
    sizes.push_back(TakeAll(radio, i).size());
  }
  EXPECT_EQ(sizes, GetParam().reply_sizes);
  EXPECT_EQ(radio.model().state().vfo_a.freq_10hz, 1419504u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    testing::Values(FaultCase{"None", {}, {5, 5, 5, 5}},
                    FaultCase{"DropReply", {.drop_reply_after = 1}, {5, 0, 5, 5}},
                    FaultCase{"SilentAfter", {.silent_after = 2}, {5, 5, 0, 0}},
                    FaultCase{"SilentFromTheStart", {.silent_after = 0}, {0, 0, 0, 0}},
                    FaultCase{"ShortReply", {.short_reply_after = 3}, {5, 5, 5, 4}}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// A fault that starts at a moment: each case sends four meter requests at 0, 1, 2 and 3 s with
// a fine step (0x8E) or a memory-channel request (0x10 with byte 4 = 1) before the third.
struct TriggeredCase {
  std::string name;
  Faults faults;
  bool arm_at_1_5_s = false;  // the owner arms the fault at 1.5 s
  std::vector<size_t> reply_sizes;
};

void PrintTo(const TriggeredCase& c, std::ostream* os) { *os << c.name; }

class TriggeredFaultTest : public testing::TestWithParam<TriggeredCase> {};

TEST_P(TriggeredFaultTest, StartsAtItsMomentAndHitsTheRepliesFromThere) {
  SimOptions options = Unpaced();
  options.faults = GetParam().faults;
  SimulatedRadio radio(options);
  const Bytes meter_request{0, 0, 0, 0, 0xF7};
  std::vector<size_t> sizes;
  for (int i = 0; i < 4; ++i) {
    const double now_s = i;
    if (GetParam().arm_at_1_5_s && i == 2) radio.ArmFault(1.5);
    if (i == 2) {
      radio.Receive(Bytes{0, 0, 0, 0, 0x8E}, now_s);
      radio.Receive(Bytes{0, 0, 0, 1, 0x10}, now_s);
      TakeAll(radio, now_s);
    }
    radio.Receive(meter_request, now_s);
    sizes.push_back(TakeAll(radio, now_s + 5).size());
  }
  EXPECT_EQ(sizes, GetParam().reply_sizes);
}

Faults Triggered(FaultKind kind, FaultTrigger trigger, int replies = -1) {
  Faults faults;
  faults.kind = kind;
  faults.trigger = trigger;
  faults.replies = replies;
  return faults;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TriggeredFaultTest,
    testing::Values(
        TriggeredCase{"NoTriggerNoFault", Triggered(FaultKind::kSilent, {}), false, {5, 5, 5, 5}},
        TriggeredCase{"SilentAfterSeconds",
                      Triggered(FaultKind::kSilent, {.after_s = 1.0}),
                      false,
                      {5, 0, 0, 0}},
        TriggeredCase{"SilentAfterAFraction",
                      Triggered(FaultKind::kSilent, {.after_s = 2.5}),
                      false,
                      {5, 5, 5, 0}},
        // A frame without a reply starts it too: the next reply is hit.
        TriggeredCase{
            "ShortOnAnOpcode", Triggered(FaultKind::kShort, {.opcode = 0x8E}), false, {5, 5, 4, 4}},
        TriggeredCase{"ShortOnOpcodeAndFourthByte",
                      Triggered(FaultKind::kShort, {.opcode = 0x10, .byte4 = 1}),
                      false,
                      {5, 5, 4, 4}},
        TriggeredCase{"FourthByteMustMatch",
                      Triggered(FaultKind::kShort, {.opcode = 0x10, .byte4 = 4}),
                      false,
                      {5, 5, 5, 5}},
        TriggeredCase{"OnlySoManyReplies",
                      Triggered(FaultKind::kSilent, {.opcode = 0x8E}, 2),
                      false,
                      {5, 5, 0, 5}},
        TriggeredCase{"ArmedByTheOwner", Triggered(FaultKind::kSilent, {}), true, {5, 5, 0, 0}},
        TriggeredCase{"HangUpAnswersNothing",
                      Triggered(FaultKind::kHangUp, {.after_s = 1.0}),
                      false,
                      {5, 0, 0, 0}},
        TriggeredCase{
            "NoKindNoFault", Triggered(FaultKind::kNone, {.after_s = 0}), true, {5, 5, 5, 5}}),
    [](const testing::TestParamInfo<TriggeredCase>& info) { return info.param.name; });

TEST(SimulatedRadioFaults, TriggeredGarbageAndLateHitOnlyTheRepliesFromTheTrigger) {
  const Bytes meter_request{0, 0, 0, 0, 0xF7};
  {
    SimOptions options = Unpaced();
    options.faults = Triggered(FaultKind::kGarbage, {.after_s = 1.0}, 1);
    SimulatedRadio radio(options);
    Bytes replies[3];
    for (int i = 0; i < 3; ++i) {
      radio.Receive(kMainRequest, i);
      replies[i] = TakeAll(radio, i);
      ASSERT_EQ(replies[i].size(), 16u);
    }
    EXPECT_EQ(replies[0], replies[2]);
    EXPECT_NE(replies[1], replies[0]);
  }
  {
    SimOptions options = Paced();
    options.faults = Triggered(FaultKind::kLate, {.opcode = 0x8E});
    options.faults.late_reply_s = 0.8;
    SimulatedRadio radio(options);
    radio.Receive(meter_request, 0);
    ASSERT_TRUE(radio.NextByteTime());
    EXPECT_NEAR(*radio.NextByteTime(), 6 * kByteSeconds, 1e-9) << "late before the trigger";
    TakeAll(radio, 1);
    radio.Receive(Bytes{0, 0, 0, 0, 0x8E}, 2);
    radio.Receive(meter_request, 2);
    ASSERT_TRUE(radio.NextByteTime());
    EXPECT_NEAR(*radio.NextByteTime(), 2 + 11 * kByteSeconds + 0.8, 1e-9);
  }
}

TEST(SimulatedRadioFaults, ATimedFaultSaysWhenItIsDueUntilItStarts) {
  SimOptions options = Unpaced();
  options.faults = Triggered(FaultKind::kHangUp, {.after_s = 2.0});
  SimulatedRadio radio(options);
  EXPECT_EQ(radio.FaultDueTime(), std::optional<double>(2.0));
  EXPECT_FALSE(radio.FaultStarted(1.9));
  EXPECT_TRUE(radio.FaultStarted(2.0));
  EXPECT_FALSE(radio.FaultDueTime());
  EXPECT_TRUE(radio.FaultStarted(0)) << "once started it stays";
}

TEST(SimulatedRadioFaults, GarbageReplacesEveryByteOfThatReplyOnly) {
  SimOptions options = Unpaced();
  options.faults.garbage_reply_after = 1;
  SimulatedRadio radio(options);
  Bytes replies[3];
  for (int i = 0; i < 3; ++i) {
    radio.Receive(kMainRequest, i);
    replies[i] = TakeAll(radio, i);
    ASSERT_EQ(replies[i].size(), 16u);
  }
  EXPECT_EQ(replies[0], replies[2]);
  for (size_t i = 0; i < 16; ++i) EXPECT_NE(replies[1][i], replies[0][i]) << "byte " << i;
}

TEST(SimulatedRadioFaults, AOneByteReplyCutShortSendsNothing) {
  SimOptions options = Paced();
  options.faults.short_reply_after = 0;
  SimulatedRadio radio(options);
  radio.Receive(Bytes{0, 0, 0, 1, 0x10}, 0);
  EXPECT_FALSE(radio.NextByteTime());
  radio.Receive(Bytes{0, 0, 0, 1, 0x10}, 1);
  EXPECT_EQ(ArrivalTimes(radio).size(), 1u);
}

TEST(SimulatedRadioFaults, IdentityBytesFollowTheOptions) {
  SimOptions options = Unpaced();
  options.faults.flags_byte4 = 0x11;
  SimulatedRadio radio(options);
  radio.Receive(kFlagsRequest, 0);
  const Bytes reply = TakeAll(radio, 0);
  ASSERT_EQ(reply.size(), 5u);
  EXPECT_EQ(reply[3], 0x11);
  EXPECT_EQ(reply[4], 0x00) << "byte 5 keeps its value when only byte 4 is given";
}

TEST(SimulatedRadioFrameLog, LogsEveryFrameWithItsReply) {
  const std::filesystem::path path =
      std::filesystem::path(testing::TempDir()) / "simulated_radio_frames.log";
  std::filesystem::remove(path);
  {
    SimOptions options = Unpaced();
    options.frame_log_path = path.string();
    options.faults.drop_reply_after = 1;
    SimulatedRadio radio(options);
    radio.Receive(kFlagsRequest, 1.5);
    radio.Receive(Bytes{0x00, 0x50, 0x42, 0x01, 0x0A}, 2.0);
    radio.Receive(kFlagsRequest, 2.5);
    radio.Receive(Bytes{0x00, 0x00}, 3.0);
    radio.Receive(kFlagsRequest, 4.0);
  }
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  const std::vector<std::string> expected = {
      "1.500000  00 00 00 00 FA  -> 08 20 00 10 00", "2.000000  00 50 42 01 0A",
      "2.500000  00 00 00 00 FA  (reply dropped)",   "4.000000  00 00  (part of a frame, dropped)",
      "4.000000  00 00 00 00 FA  -> 08 20 00 10 00",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace pelmo::sim
