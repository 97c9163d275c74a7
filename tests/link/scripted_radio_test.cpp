#include "tests/support/scripted_radio.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelmo {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads what the radio hands out within one wait.
Bytes ReadOnce(ScriptedRadio& radio, int wait_ms, size_t max = 64) {
  Bytes buffer(max);
  buffer.resize(radio.Read(buffer, wait_ms));
  return buffer;
}

void Write(ScriptedRadio& radio, const Frame& frame) { radio.Write(frame); }

// Other tests lean on the radio's clock: a paced reply must come when the line would bring it.
TEST(ScriptedRadioTest, PacedRepliesArriveAtLineTime) {
  FakeClock clock;
  ScriptedRadio radio(&clock);
  radio.SetLinePaced(true);
  radio.SetReplyDelay(0.1);
  Write(radio, FineStep(Direction::kUp));
  Write(radio, ReadFlags());
  // Both frames cross the line first (10 bytes), then the delay, then the first reply byte.
  EXPECT_TRUE(ReadOnce(radio, 100).empty());
  EXPECT_DOUBLE_EQ(clock.MonotonicSeconds(), 0.1);
  // 10 request bytes, 0.1 s, one reply byte: 11 x 11/4800 s + 0.1 s.
  EXPECT_EQ(ReadOnce(radio, 1000), Bytes{0x00});
  EXPECT_NEAR(clock.MonotonicSeconds(), 0.1252083, 1e-6);
  clock.Advance(0.006875);  // three more bytes: 3 x 11/4800 s
  EXPECT_EQ(ReadOnce(radio, 0), (Bytes{0x00, 0x00, 0x10}));
  EXPECT_EQ(radio.exchanges_ended(), 0);
  EXPECT_EQ(ReadOnce(radio, 1000), Bytes{0x00});
  EXPECT_EQ(radio.exchanges_ended(), 1);
}

TEST(ScriptedRadioTest, CannedDroppedAndHeldReplies) {
  FakeClock clock;
  ScriptedRadio radio(&clock);
  radio.QueueReply({1, 2, 3, 4, 5});
  radio.DropReplies(1);
  Write(radio, ReadMeter());  // dropped: the canned reply waits for the next request
  EXPECT_TRUE(ReadOnce(radio, 20).empty());
  EXPECT_DOUBLE_EQ(clock.MonotonicSeconds(), 0.02);
  Write(radio, ReadMeter());
  EXPECT_EQ(ReadOnce(radio, 0), (Bytes{1, 2, 3, 4, 5}));

  radio.HoldReplies();
  Write(radio, StatusRequest(kStatusMemoryChannel));
  Write(radio, Step(Direction::kUp, StepSize::k1MHz));
  EXPECT_TRUE(ReadOnce(radio, 20).empty());
  radio.ReleaseReplies();
  EXPECT_EQ(ReadOnce(radio, 0), Bytes{0});
  ASSERT_EQ(radio.frames().size(), 4u);
  EXPECT_TRUE(radio.frames()[3].reply_owed) << "written while the channel byte was unread";
  EXPECT_EQ(radio.frames()[3].boundary, 1);
}

TEST(ScriptedRadioTest, DefaultRepliesComeFromTheState) {
  ScriptedRadio radio;
  radio.state().channel = 12;
  radio.state().memories[7] =
      ScriptedRadio::MakeRecord({.freq_10hz = 704'050, .offset_10hz = -100});
  struct Case {
    Frame request;
    size_t length;
    Bytes head;
  };
  const Case cases[] = {
      {ReadFlags(), 5, {0, 0, 0, 0x10, 0}},
      {StatusRequest(kStatusMemoryChannel), 1, {12}},
      {StatusRequest(kStatusMainVfo), 16, {0x00, 0x15, 0xBE, 0x68}},
      {StatusRequest(kStatusBothVfos), 32, {0x00, 0x15, 0xBE, 0x68}},
      {ChannelRecordRequest(7), 16, {0x00, 0x0A, 0xBE, 0x32, 0x00, 0xFF, 0x9C}},
      {ChannelRecordRequest(8), 16, {0xFF}},
      {SetFrequency(Vfo::kMain, 1'425'000), 0, {}},
  };
  for (const auto& c : cases) {
    Write(radio, c.request);
    const Bytes reply = ReadOnce(radio, 0);
    EXPECT_EQ(reply.size(), c.length) << FrameText(c.request);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(
                                                       std::min(reply.size(), c.head.size()))),
              c.head)
        << FrameText(c.request);
  }
}

}  // namespace
}  // namespace pelmo
