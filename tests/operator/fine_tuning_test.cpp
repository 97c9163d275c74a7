/*
 * Checks how fine tuning turns a burst of key presses into a number of identical step frames, and
 * the elapsed-time helper that has to survive midnight. The burst cases run once from midday and
 * once from just before midnight, with the same expected results. The first press is represented
 * by the call itself; later ones are queued relative to the clock at that moment.
 */
#include "operator/fine_tuning.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/elapsed_time.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

TEST(ElapsedSince, CountsOnAcrossMidnight) {
  struct Case {
    double t0_s;
    double now_s;
    double elapsed_s;
  };
  // Across midnight a day of 86400 s is added: 0.2 - 86399.9 + 86400 = 0.3. The tolerance absorbs
  // rounding.
  const Case cases[] = {
      {100.0, 100.0, 0.0},
      {100.0, 100.3, 0.3},
      {86399.9, 0.2, 0.3},
      {86399.0, 86399.5, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ElapsedSince(c.t0_s, c.now_s), c.elapsed_s, 1e-6) << c.t0_s << " " << c.now_s;
  }
}

struct FineCase {
  const char* name;
  char key;  // the key of the first press, taken by the caller
  // Further presses: key and seconds after the first.
  std::vector<std::pair<char, double>> presses;
  int frames;
  std::string frame;
  std::vector<int> tones_hz;
  // When the frames go out, in seconds after the first press.
  double sent_after_min_s;
  double sent_after_max_s;
};

class FineTuningTest : public ::testing::TestWithParam<LocalTime> {};

TEST_P(FineTuningTest, PressesInQuickSuccessionMakeLargerSteps) {
  // One, two and three presses give 1, 10 and 25 frames, with a higher tone for each accepted
  // press. A different key adds neither tone nor frames and keeps the timing of a single press.
  const FineCase cases[] = {
      {"one press", '+', {}, 1, "00 00 00 00 8E", {600}, 0.185, 0.25},
      {"two presses", '+', {{'+', 0.1}}, 10, "00 00 00 00 8E", {600, 1000}, 0.5, 0.56},
      {"three presses",
       '-',
       {{'-', 0.1}, {'-', 0.3}},
       25,
       "00 00 00 01 8E",
       {600, 1000, 1400},
       0.3,
       0.36},
      {"a different key is dropped", '+', {{'-', 0.1}}, 1, "00 00 00 00 8E", {600}, 0.185, 0.25},
      {"second press too late", '-', {{'-', 0.3}}, 1, "00 00 00 01 8E", {600}, 0.185, 0.25},
  };
  for (const FineCase& c : cases) {
    SCOPED_TRACE(c.name);
    StationFixture s;
    s.t.clock.SetTime(GetParam());
    s.link.OpenLink("1");
    const double start_s = s.t.clock.MonotonicSeconds();
    for (const auto& [key, after_s] : c.presses)
      s.t.frontend.PushAt(start_s + after_s, CharKey(key));

    if (c.key == '+') {
      FineTuneUp(s.station);
    } else {
      FineTuneDown(s.station);
    }

    // Stops the test on a wrong count, since front() below needs at least one frame.
    ASSERT_EQ(s.radio.frames().size(), static_cast<size_t>(c.frames));
    for (const auto& sent : s.radio.frames()) EXPECT_EQ(FrameText(sent.bytes), c.frame);
    std::vector<int> tones;
    for (const auto& tone : s.t.speaker.tones_only()) tones.push_back(tone.hz);
    EXPECT_EQ(tones, c.tones_hz);
    // Each tone lasts 1/18.2 s, and the bounds leave that time out: with two presses, 0.5 s means
    // about 0.61 s after the start.
    const double tones_s = (c.tones_hz.size()) / 18.2;
    const double sent_s = s.radio.frames().front().time_s - start_s - tones_s;
    EXPECT_GE(sent_s, c.sent_after_min_s);
    EXPECT_LE(sent_s, c.sent_after_max_s);
  }
}

// Named after the clock's time at the first press.
std::string StartTimeName(const ::testing::TestParamInfo<LocalTime>& info) {
  // Gives for example At235959; a test name may hold only letters, digits and underscores.
  char name[16];
  std::snprintf(name, sizeof name, "At%02d%02d%02d", info.param.hour, info.param.minute,
                info.param.second);
  return name;
}

INSTANTIATE_TEST_SUITE_P(Midday, FineTuningTest,
                         ::testing::Values(LocalTime{1995, 12, 31, 12, 0, 0, 0}), StartTimeName);
// The clock restarts at 0 at midnight, in the middle of both windows.
INSTANTIATE_TEST_SUITE_P(AcrossMidnight, FineTuningTest,
                         ::testing::Values(LocalTime{1995, 12, 31, 23, 59, 59, 0.9}),
                         StartTimeName);

}  // namespace
}  // namespace pelmo
