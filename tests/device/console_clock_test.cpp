/*
 * Checks what the console says about the time, and how long its waits and sounds last, against a
 * fake clock. Tests build a fresh TestConsole, move its clock with Advance or SetTime or let
 * Pause, Tone and Beep move it, then read the console's texts or the monotonic seconds. Midnight,
 * leap days and pauses of seconds are thus checked without waiting for them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

// The reading is the number of whole ticks since midnight turned back into seconds. For 0.06 s,
// 0.06 * 18.2 = 1.092, so one tick has passed and the answer is 1 / 18.2 = 0.0549 s.
TEST(ConsoleClock, SecondsSinceMidnightStepsInTicks) {
  struct Case {
    LocalTime at;
    double expected_s;
  };
  // The PC's clock ticks 18.2 times a second: a tick is 1/18.2 s.
  const Case cases[] = {
      {{1995, 12, 31, 0, 0, 0, 0.0}, 0.0},
      {{1995, 12, 31, 0, 0, 0, 0.05}, 0.0},  // inside the first tick of the day
      {{1995, 12, 31, 0, 0, 0, 0.06}, 0.054945054945},
      {{1995, 12, 31, 0, 0, 1, 0.0}, 0.989010989011},       // one second is inside tick 18
      {{1995, 12, 31, 12, 0, 0, 0.0}, 43200.0},             // noon falls on tick 786240
      {{1995, 12, 31, 23, 59, 59, 0.99}, 86399.945054945},  // tick 1572479, the day's last
  };
  for (const Case& c : cases) {
    TestConsole t(c.at);
    EXPECT_NEAR(t.console.SecondsSinceMidnight(), c.expected_s, 1e-9)
        << Console::TimeText(c.at) << " +" << c.at.fraction;
  }
}

TEST(ConsoleClock, SecondsSinceMidnightTakesAboutEighteenValuesASecond) {
  TestConsole t({1995, 12, 31, 10, 0, 0, 0.0});
  std::set<double> seen;
  for (int ms = 0; ms < 1000; ++ms) {
    t.console.NoteActivity();  // keep the reading itself from moving the fake clock
    seen.insert(t.console.SecondsSinceMidnight());
    t.clock.Advance(0.001);
  }
  // 10:00:00 is tick 655200 exactly; the second after it holds ticks 655200 to 655218.
  EXPECT_EQ(seen.size(), 19u);
  EXPECT_NEAR(*seen.begin(), 36000.0, 1e-6);
  // The last reading is taken at 0.999 s: 0.999 * 18.2 = 18.18, so 18 whole ticks, and 18 / 18.2 =
  // 0.989 s past ten o'clock.
  EXPECT_NEAR(*seen.rbegin(), 36000.989010989, 1e-6);
}

TEST(ConsoleClock, DateAndTimeTextsFollowTheClockAcrossMidnightAndDates) {
  struct Case {
    LocalTime start;
    double advance_s;
    const char* date;
    const char* time;
  };
  // Fractions of a second are cut, not rounded: 59.5 + 0.4 still reads 59. 1900 has no leap day,
  // 2000 has one. In the last case 40 days lead from January 1 to February 10, and 3661 s add
  // 1:01:01 to 08:05:03.
  const Case cases[] = {
      {{1995, 12, 31, 12, 0, 0, 0}, 0, "12-31-1995", "12:00:00"},
      {{1995, 12, 31, 23, 59, 59, 0.5}, 0.4, "12-31-1995", "23:59:59"},
      {{1995, 12, 31, 23, 59, 59, 0.5}, 0.5, "01-01-1996", "00:00:00"},
      {{1996, 2, 28, 23, 59, 59, 0}, 1, "02-29-1996", "00:00:00"},
      {{1900, 2, 28, 23, 0, 0, 0}, 3600, "03-01-1900", "00:00:00"},
      {{2000, 2, 28, 23, 0, 0, 0}, 3600, "02-29-2000", "00:00:00"},
      {{1995, 1, 1, 8, 5, 3, 0}, 86400.0 * 40 + 3661, "02-10-1995", "09:06:04"},
  };
  for (const Case& c : cases) {
    TestConsole t(c.start);
    t.clock.Advance(c.advance_s);
    EXPECT_EQ(t.console.DateText(), c.date) << c.date << " " << c.time;
    EXPECT_EQ(t.console.TimeText(), c.time) << c.date << " " << c.time;
  }
}

TEST(ConsoleClock, SetTimeJumpsTheWallClockOnly) {
  TestConsole t;
  t.clock.Advance(10);
  const double mono = t.clock.MonotonicSeconds();
  t.clock.SetTime({2026, 6, 1, 23, 59, 58, 0});
  // Monotonic time must not move at all here, or an interval measured across the change would come
  // out wrong.
  EXPECT_EQ(t.clock.MonotonicSeconds(), mono);
  t.clock.Advance(3);
  EXPECT_EQ(t.console.DateText(), "06-02-2026");
  EXPECT_EQ(t.console.TimeText(), "00:00:01");
}

TEST(ConsoleClock, AnEmptyCountLastsOneHundredThousandthOfASecondACount) {
  const struct {
    long counts;
    double seconds;
  } cases[] = {{250000, 2.5}, {3000, 0.03}, {100, 0.001}, {0, 0.0}};
  for (const auto& c : cases) {
    TestConsole t;
    const double start = t.clock.MonotonicSeconds();
    t.console.Pause(EmptyCount(c.counts));
    EXPECT_NEAR(t.clock.MonotonicSeconds() - start, c.seconds, 0.001) << c.counts;
  }
}

TEST(ConsoleClock, PauseServesStepKeysAndKeepsOtherKeys) {
  TestConsole t;
  std::vector<double> served_at;
  t.console.DefineKeyEvent(19, kShiftNumLock | kShiftCursorBlock, scan::kPgUp,
                           [&] { served_at.push_back(t.clock.MonotonicSeconds()); });
  t.console.EnableKeyEvent(19);
  t.frontend.PushAt(1.0, StepKey(scan::kPgUp));
  t.frontend.PushAt(1.5, CharKey('k'));
  // The pause runs 2.5 s, so both presses fall inside it: the step key at 1.0 s has its handler
  // run during the wait, the k at 1.5 s stays queued for the poll below.
  t.console.Pause(EmptyCount(250000));
  ASSERT_EQ(served_at.size(), 1u);
  EXPECT_NEAR(served_at[0], 1.0, 0.011);  // served within one wait slice of the press
  EXPECT_EQ(t.console.PollKey(), Key('k'));
}

TEST(ConsoleClock, ToneAndBeepLastTheirTimeAndAreRecorded) {
  TestConsole t;
  // The length is given in ticks, and 18.2 of them make one second. The call returns when the
  // sound is over, so the clock reads 1.0 afterwards.
  t.console.Tone(1000, 18.2);
  const double after_tone = t.clock.MonotonicSeconds();
  t.console.Beep();
  const double after_beep = t.clock.MonotonicSeconds();
  ASSERT_EQ(t.speaker.sounds.size(), 2u);
  EXPECT_EQ(t.speaker.sounds[0].hz, 1000);
  EXPECT_NEAR(t.speaker.sounds[0].duration_s, 1.0, 1e-9);
  EXPECT_FALSE(t.speaker.sounds[0].beep);
  EXPECT_TRUE(t.speaker.sounds[1].beep);
  EXPECT_EQ(t.speaker.sounds[1].hz, 800);
  EXPECT_NEAR(after_tone, 1.0, 0.001);
  EXPECT_NEAR(after_beep - after_tone, 0.25, 0.001);
  EXPECT_EQ(t.speaker.beeps(), 1);
}

}  // namespace
}  // namespace pelmo
