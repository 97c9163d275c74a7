#include "device/web/web_sound.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/device/web/fake_web_channel.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

// Records what is queued on it.
class RecordingAudio : public AudioOutput {
 public:
  void QueueSamples(std::span<const int16_t> samples, int rate_hz) override {
    queued.insert(queued.end(), samples.begin(), samples.end());
    rate = rate_hz;
  }
  double QueuedSeconds() const override { return 0.5; }
  void Clear() override { ++clears; }
  bool audible() const override { return true; }

  std::vector<int16_t> queued;
  int rate = 0;
  int clears = 0;
};

TEST(WebSoundTest, AToneStartsHereAndReachesEveryPage) {
  FakeClock clock;
  auto inner = std::make_unique<RecordingSpeaker>(clock);
  // Taken before the move, because `inner` no longer gives access to the speaker afterwards.
  RecordingSpeaker& here = *inner;
  FakeWebChannel channel;
  channel.Connect(1);
  channel.Connect(2);
  WebSpeaker speaker(std::move(inner), channel);
  speaker.StartTone(1200, 0.1);
  speaker.StartBeep();

  ASSERT_EQ(here.sounds.size(), 2u);
  EXPECT_EQ(here.sounds[0].hz, 1200);
  EXPECT_TRUE(here.sounds[1].beep);
  for (const int page : {1, 2}) {
    ASSERT_EQ(channel.sent(page).size(), 2u) << page;
    EXPECT_EQ(channel.sent(page)[0].text, R"({"type":"tone","hz":1200,"seconds":0.1})");
    EXPECT_EQ(channel.sent(page)[1].text, R"({"type":"tone","hz":800,"seconds":0.25})");
  }
}

TEST(WebSoundTest, PromptSamplesPlayHereAndReachThePagesInPiecesInOrder) {
  RecordingAudio here;
  FakeWebChannel channel;
  channel.Connect(3);
  WebAudio audio(here, channel);
  // Ten samples more than one message holds, so the split must give one full message and a second
  // of ten samples, 25 bytes with its header.
  std::vector<int16_t> samples(WebAudio::kSamplesPerMessage + 10);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7 - 30000);
  audio.QueueSamples(samples, 22050);

  EXPECT_EQ(here.queued, samples);
  EXPECT_EQ(here.rate, 22050);
  std::vector<int16_t> received;
  for (const FakeWebChannel::Sent& sent : channel.sent(3)) {
    ASSERT_TRUE(sent.binary);
    ASSERT_GE(sent.bytes.size(), 5u);
    EXPECT_EQ(sent.bytes[0], 2);
    uint32_t rate = 0;
    // The rate follows the type byte, low byte first: 22050 is 0x5622, sent as 22 56 00 00, so
    // reading starts from the highest byte.
    for (int i = 3; i >= 0; --i) rate = rate << 8 | sent.bytes[static_cast<size_t>(1 + i)];
    EXPECT_EQ(rate, 22050u);
    for (size_t at = 5; at + 1 < sent.bytes.size(); at += 2) {
      received.push_back(static_cast<int16_t>(sent.bytes[at] | sent.bytes[at + 1] << 8));
    }
  }
  EXPECT_EQ(channel.sent(3).size(), 2u);
  EXPECT_EQ(received, samples);
  // The timing is the output's here.
  EXPECT_EQ(audio.QueuedSeconds(), 0.5);
}

}  // namespace
}  // namespace pelmo
