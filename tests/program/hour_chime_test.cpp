/*
 * Sets the test clock to one moment per case, runs HourChime once on a fresh console, then
 * compares the recorded voice lines and speaker tones with those expected for that moment.
 */
#include "program/hour_chime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

TEST(HourChime, OnTheFullHourSpeaksTheHourOfATwelveHourDial) {
  struct Case {
    int hour;
    int minute;
    int second;
    std::vector<std::string> spoken;
  };
  // Hours above 12 drop by 12 (13 gives 1, 23 gives 11), while 12 and 0 are spoken as they are. An
  // empty list means silence: one second or one minute past the hour is already too late.
  const Case cases[] = {
      {13, 0, 0, {"vplay 1 /q", "vplay oclock /q"}},
      {0, 0, 0, {"vplay 0 /q", "vplay oclock /q"}},
      {12, 0, 0, {"vplay 12 /q", "vplay oclock /q"}},
      {23, 0, 0, {"vplay 11 /q", "vplay oclock /q"}},
      {13, 0, 1, {}},
      {13, 1, 0, {}},
      {9, 30, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
    TestConsole t;
    t.clock.SetTime({1995, 12, 31, c.hour, c.minute, c.second, 0.0});
    t.RecordVoicePrompts();
    HourChime(t.console);
    EXPECT_EQ(t.voice_lines, c.spoken);
    // Tones as hertz and clock ticks of 1/18.2 s (55 ms).
    std::vector<std::pair<int, long>> tones;
    for (const auto& tone : t.speaker.tones_only()) {
      // Rounding absorbs the inexact tick length: 0.055 s * 18.2 = 1.001 counts as 1.
      tones.emplace_back(tone.hz, std::lround(tone.duration_s * 18.2));
    }
    const std::vector<std::pair<int, long>> chime = {{500, 1}, {1200, 1}, {800, 5}, {1500, 2}};
    // A case without speech must have no tones either.
    EXPECT_EQ(tones, c.spoken.empty() ? decltype(chime){} : chime);
  }
}

}  // namespace
}  // namespace pelmo
