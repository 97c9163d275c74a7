#include "device/sound/square_wave_speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "tests/support/wave_analysis.h"

namespace pelmo {
namespace {

// An output that keeps all it is given as one stream and says it holds what the test tells it,
// so that a test decides whether a tone finds the previous one still playing.
class RecordingAudio : public AudioOutput {
 public:
  explicit RecordingAudio(int rate_hz = 48000) : rate_hz_(rate_hz) {}
  void QueueSamples(std::span<const int16_t> samples, int rate_hz) override {
    rates.push_back(rate_hz);
    stream.insert(stream.end(), samples.begin(), samples.end());
  }
  double QueuedSeconds() const override { return queued_s; }
  void Clear() override { stream.clear(); }
  bool audible() const override { return true; }
  int rate_hz() const override { return rate_hz_; }

  std::vector<int16_t> stream;
  std::vector<int> rates;
  double queued_s = 0;

 private:
  int rate_hz_;
};

// The lengths of the runs of one sign, without the first and the last (which the start and end
// of the sound cut).
std::vector<size_t> InnerHalfCycles(std::span<const int16_t> samples) {
  std::vector<size_t> runs;
  size_t run = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (i > 0 && SampleSign(samples[i]) != SampleSign(samples[i - 1])) {
      runs.push_back(run);
      run = 0;
    }
    ++run;
  }
  if (runs.size() < 2) return {};
  return {runs.begin() + 1, runs.end()};
}

// 30 ms of silence at 48 kHz comes before a tone that starts on an idle output.
constexpr size_t kLeadSamples48k = 1440;

TEST(SquareWaveSpeaker, AToneOnAnIdleOutputIsASquareWaveBehindAShortLead) {
  RecordingAudio audio;
  SquareWaveSpeaker speaker(audio);
  speaker.StartTone(1000, 0.1);

  ASSERT_EQ(audio.stream.size(), kLeadSamples48k + 4800);
  EXPECT_EQ(LeadingSilence(audio.stream), kLeadSamples48k);
  const std::span<const int16_t> tone = std::span(audio.stream).subspan(kLeadSamples48k);
  EXPECT_EQ(tone.front(), 8192);  // a fresh wave starts on its high half
  EXPECT_TRUE(
      std::all_of(tone.begin(), tone.end(), [](int16_t s) { return s == 8192 || s == -8192; }));
  // 100 cycles of 48 samples: 200 halves of 24, with 199 changes between them.
  EXPECT_EQ(SignChanges(tone), 199);
  for (const size_t half : InnerHalfCycles(tone)) EXPECT_EQ(half, 24u);
  EXPECT_TRUE(
      std::all_of(audio.rates.begin(), audio.rates.end(), [](int r) { return r == 48000; }));
}

// The wave is made at the output's own rate, so nothing needs converting; its frequency and
// length are the tone's at any rate.
TEST(SquareWaveSpeaker, FrequencyAndLengthHoldAtTheOutputsRate) {
  struct Case {
    int rate_hz;
    int hz;
    double duration_s;
    size_t samples;
    int sign_changes;
  };
  const Case cases[] = {
      {48000, 800, 1 / 18.2, 2637, 87},       // one tick: 2637.4 samples, 87.9 halves of 30
      {44100, 1400, 0.25, 11025, 699},        // 700 halves of 15.75 samples
      {8000, 500, 0.5, 4000, 499},            // 500 halves of 8
      {22050, 1000, 18 / 18.2, 21808, 1977},  // 989.0 cycles
  };
  for (const Case& c : cases) {
    RecordingAudio audio(c.rate_hz);
    SquareWaveSpeaker speaker(audio);
    speaker.StartTone(c.hz, c.duration_s);
    const size_t lead = LeadingSilence(audio.stream);
    EXPECT_EQ(lead, static_cast<size_t>(std::lround(c.rate_hz * 0.03))) << c.rate_hz;
    EXPECT_EQ(audio.stream.size() - lead, c.samples) << c.rate_hz << " " << c.hz;
    EXPECT_NEAR(SignChanges(audio.stream), c.sign_changes, 1) << c.rate_hz << " " << c.hz;
    EXPECT_EQ(audio.rates.back(), c.rate_hz);
  }
}

TEST(SquareWaveSpeaker, TonesBackToBackJoinWithoutAGapOrABrokenCycle) {
  // Two parts of a tone, the second asked for while the first still plays, are the whole tone;
  // the first ends in the middle of a cycle (50.5 cycles), where the second must go on.
  RecordingAudio whole;
  SquareWaveSpeaker(whole).StartTone(1000, 0.1);
  RecordingAudio parts;
  SquareWaveSpeaker speaker(parts);
  speaker.StartTone(1000, 0.0505);
  parts.queued_s = 0.004;
  speaker.StartTone(1000, 0.0495);
  EXPECT_EQ(parts.stream, whole.stream);

  // 800 Hz then 900 Hz, the clicks of clearing the lower area: the half-cycle that spans the
  // join is no shorter than 900 Hz's (26.7 samples) and no longer than 800 Hz's (30).
  RecordingAudio clicks;
  SquareWaveSpeaker clicking(clicks);
  clicking.StartTone(800, 1 / 18.2);
  clicks.queued_s = 0.002;
  clicking.StartTone(900, 1 / 18.2);
  const std::span<const int16_t> sound = std::span(clicks.stream).subspan(kLeadSamples48k);
  EXPECT_EQ(sound.size(), 2u * 2637);
  EXPECT_EQ(std::count(sound.begin(), sound.end(), 0), 0);
  for (const size_t half : InnerHalfCycles(sound)) {
    EXPECT_GE(half, 26u);
    EXPECT_LE(half, 30u);
  }
}

TEST(SquareWaveSpeaker, AToneAfterTheOutputRanDryStartsAfreshBehindANewLead) {
  RecordingAudio audio;
  SquareWaveSpeaker speaker(audio);
  speaker.StartTone(1000, 0.01);  // 480 samples: ten halves, ending on a low one
  speaker.StartTone(1000, 0.01);  // the output says it holds nothing: the first tone is over
  ASSERT_EQ(audio.stream.size(), 2 * (kLeadSamples48k + 480));
  const std::span<const int16_t> second = std::span(audio.stream).subspan(kLeadSamples48k + 480);
  EXPECT_EQ(LeadingSilence(second), kLeadSamples48k);
  EXPECT_EQ(second[kLeadSamples48k], 8192);
}

// A tone of no length makes nothing; one that cannot be made (no frequency, too low to be a
// tone, too high for the rate) keeps its length as silence, so a run of tones keeps its time.
TEST(SquareWaveSpeaker, TonesThatCannotSoundKeepTheirLengthAsSilence) {
  struct Case {
    int hz;
    double duration_s;
    size_t samples;  // after the lead; 0: nothing queued at all
  };
  const Case cases[] = {
      // No length, or less than half a sample.
      {1000, 0, 0},
      {1000, -1, 0},
      {1000, std::nan(""), 0},
      {1000, 1e-6, 0},
      // No tone: no frequency, too low, at or above half the rate of 48 kHz.
      {0, 0.01, 480},
      {-500, 0.01, 480},
      {19, 0.01, 480},
      {24000, 0.01, 480},
      {30000, 0.01, 480},
      {2147483647, 0.01, 480},
  };
  for (const Case& c : cases) {
    RecordingAudio audio;
    SquareWaveSpeaker speaker(audio);
    speaker.StartTone(c.hz, c.duration_s);
    const size_t expected = c.samples == 0 ? 0 : kLeadSamples48k + c.samples;
    EXPECT_EQ(audio.stream.size(), expected) << c.hz << " Hz " << c.duration_s << " s";
    EXPECT_EQ(std::count(audio.stream.begin(), audio.stream.end(), 0),
              static_cast<long>(audio.stream.size()))
        << c.hz;
  }
  // A tone longer than a minute sounds for a minute.
  RecordingAudio endless;
  SquareWaveSpeaker(endless).StartTone(1000, 1e300);
  EXPECT_EQ(endless.stream.size(), kLeadSamples48k + 60u * 48000);
  // 20 Hz, the lowest that is made, sounds.
  RecordingAudio low;
  SquareWaveSpeaker(low).StartTone(20, 0.1);
  EXPECT_EQ(SignChanges(low.stream), 3);
}

TEST(SquareWaveSpeaker, IsAudibleAsItsOutputIs) {
  RecordingAudio sounding;
  EXPECT_TRUE(SquareWaveSpeaker(sounding).audible());
  SilentAudio silent;
  SquareWaveSpeaker speaker(silent);
  EXPECT_FALSE(speaker.audible());
  speaker.StartBeep();  // nothing to hear, nothing to fail
}

}  // namespace
}  // namespace pelmo
