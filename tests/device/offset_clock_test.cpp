/*
 * Tests a clock that shows a chosen date or time and then runs on with the host's. OffsetClock
 * fixes its distance from the host when it is built, so moving the FakeClock afterwards moves
 * both. Wall readings are compared as text in the console's own format, while monotonic time and
 * sleeping pass through to the host unchanged. The last tests check a Console running on such a
 * clock and the lengths of months.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "device/clock.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

std::string Reading(const LocalTime& t) {
  return Console::DateText(t) + " " + Console::TimeText(t);
}

TEST(OffsetClock, StartsAtTheGivenTimeAndDateAndRunsOnWithTheHost) {
  struct Case {
    const char* what;
    LocalTime host;
    // A missing date or time is taken from the host at the moment of building. In the last case
    // the host goes past midnight 0.1 s later, yet the clock stays on 06-15 because it was set to
    // 00:00:01 of that day.
    std::optional<CalendarDate> date;
    std::optional<TimeOfDay> time;
    // Seconds the host moves after the clock is set. 08:30:12.375 is 30612.375 s into the day, so
    // in the "into the next year" case 86400 - 30612.375 = 55787.625 s reach midnight exactly.
    double advance_s;
    const char* expected;
  };
  // The host's part of a second is one that a binary fraction holds exactly, so that the readings
  // land on whole seconds where the expected texts say so.
  const Case cases[] = {
      {"nothing given", {2024, 6, 15, 8, 30, 12, 0.375}, {}, {}, 0, "06-15-2024 08:30:12"},
      {"time only",
       {2024, 6, 15, 8, 30, 12, 0.375},
       {},
       TimeOfDay{12, 59, 55},
       0,
       "06-15-2024 12:59:55"},
      // The given second starts when the clock is set, whatever part of a second the host is in.
      {"time, just before the hour",
       {2024, 6, 15, 8, 30, 12, 0.375},
       {},
       TimeOfDay{12, 59, 55},
       4.99,
       "06-15-2024 12:59:59"},
      {"time, on the hour",
       {2024, 6, 15, 8, 30, 12, 0.375},
       {},
       TimeOfDay{12, 59, 55},
       5.0,
       "06-15-2024 13:00:00"},
      {"time, into a leap day",
       {2024, 2, 28, 10, 0, 0, 0},
       {},
       TimeOfDay{23, 59, 58},
       2,
       "02-29-2024 00:00:00"},
      {"date only keeps the host's time",
       {2024, 6, 15, 8, 30, 12, 0.375},
       CalendarDate{1999, 12, 31},
       {},
       0,
       "12-31-1999 08:30:12"},
      {"date only, into the next year",
       {2024, 6, 15, 8, 30, 12, 0.375},
       CalendarDate{1999, 12, 31},
       {},
       55787.625,
       "01-01-2000 00:00:00"},
      {"both, out of February of a common year",
       {2024, 6, 15, 8, 30, 12, 0.375},
       CalendarDate{1995, 2, 28},
       TimeOfDay{23, 59, 59},
       1,
       "03-01-1995 00:00:00"},
      {"both, a leap day of a fourth century",
       {2024, 6, 15, 8, 30, 12, 0.375},
       CalendarDate{2000, 2, 28},
       TimeOfDay{23, 59, 59},
       1,
       "02-29-2000 00:00:00"},
      {"both, a day and an hour on",
       {2024, 6, 15, 8, 30, 12, 0.375},
       CalendarDate{1980, 1, 1},
       TimeOfDay{0, 0, 0},
       86400.0 * 31 + 3600 + 61,
       "02-01-1980 01:01:01"},
      {"both, past the last day DOS knew",
       {2024, 6, 15, 8, 30, 12, 0.375},
       CalendarDate{2099, 12, 31},
       TimeOfDay{23, 59, 59},
       1,
       "01-01-2100 00:00:00"},
      {"an earlier time than the host's",
       {2024, 6, 15, 23, 59, 59, 0.9},
       {},
       TimeOfDay{0, 0, 1},
       0.2,
       "06-15-2024 00:00:01"},
  };
  for (const Case& c : cases) {
    FakeClock host(c.host);
    OffsetClock clock(host, c.date, c.time);
    host.Advance(c.advance_s);
    EXPECT_EQ(Reading(clock.Now()), c.expected) << c.what;
  }
}

TEST(OffsetClock, KeepsThePartOfASecond) {
  FakeClock host({2024, 6, 15, 8, 30, 12, 0.25});
  OffsetClock date_only(host, CalendarDate{1995, 12, 31}, std::nullopt);
  OffsetClock time_set(host, std::nullopt, TimeOfDay{12, 0, 0});
  // A clock given only a date keeps the host's 0.25 s; one given a time starts its second at 0.
  // After 0.5 s they read 0.75 and 0.5, and the next 0.5 s carries time_set into 12:00:01.
  EXPECT_NEAR(date_only.Now().fraction, 0.25, 1e-9);
  EXPECT_NEAR(time_set.Now().fraction, 0.0, 1e-9);
  host.Advance(0.5);
  EXPECT_NEAR(date_only.Now().fraction, 0.75, 1e-9);
  EXPECT_EQ(Reading(time_set.Now()), "06-15-2024 12:00:00");
  EXPECT_NEAR(time_set.Now().fraction, 0.5, 1e-9);
  host.Advance(0.5);
  EXPECT_EQ(Reading(time_set.Now()), "06-15-2024 12:00:01");
  EXPECT_NEAR(time_set.Now().fraction, 0.0, 1e-9);
}

// Line timing and waits count on the monotonic reading: setting the clock must not move it.
TEST(OffsetClock, MonotonicReadingAndSleepAreTheHosts) {
  FakeClock host({2024, 6, 15, 8, 30, 12, 0});
  host.Advance(1234.5);
  OffsetClock clock(host, CalendarDate{1980, 1, 1}, TimeOfDay{23, 59, 59});
  EXPECT_EQ(clock.MonotonicSeconds(), 1234.5);
  clock.SleepMs(1500);
  EXPECT_EQ(host.MonotonicSeconds(), 1236.0);
  EXPECT_EQ(clock.MonotonicSeconds(), 1236.0);
  // The 1.5 s sleep takes 23:59:59 to half a second past midnight, so the date moves on too.
  EXPECT_EQ(Reading(clock.Now()), "01-02-1980 00:00:00");
}

// The wall reading is the host's moved by a fixed amount, so it follows when the host's clock is
// put right.
TEST(OffsetClock, FollowsTheHostsWallClock) {
  FakeClock host({2024, 6, 15, 8, 30, 12, 0});
  OffsetClock clock(host, std::nullopt, TimeOfDay{12, 59, 55});
  host.SetTime({2024, 6, 15, 9, 30, 12, 0});
  // The fixed distance is 12:59:55 - 08:30:12 = 4:29:43, and 09:30:12 + 4:29:43 = 13:59:55.
  EXPECT_EQ(Reading(clock.Now()), "06-15-2024 13:59:55");
}

TEST(OffsetClock, TheConsoleReadsItsTimeDateAndTicks) {
  FakeClock host({2024, 6, 15, 8, 30, 12, 0.6});
  OffsetClock clock(host, CalendarDate{1995, 12, 31}, TimeOfDay{23, 59, 58});
  ScriptedFrontend frontend(host);
  RecordingSpeaker speaker(clock);
  CapturePrinter printer;
  TempDir dir;
  // The console gets the offset clock while the scripted frontend works on the host's, so both
  // follow the one FakeClock.
  Console console(ConsoleParts{frontend, clock, speaker, printer, dir.path()});
  EXPECT_EQ(console.TimeText(), "23:59:58");
  EXPECT_EQ(console.DateText(), "12-31-1995");
  console.NoteActivity();  // keep the reading itself from moving the fake clock
  EXPECT_NEAR(console.SecondsSinceMidnight(), 86398.0, 0.06);
  host.Advance(1.5);
  console.NoteActivity();
  EXPECT_NEAR(console.SecondsSinceMidnight(), 86399.5, 0.06);
  host.Advance(1);
  EXPECT_EQ(console.TimeText(), "00:00:00");
  EXPECT_EQ(console.DateText(), "01-01-1996");
  console.NoteActivity();
  // 23:59:58 is 86398 s into the day; 1.5 s and 1 s more make 86400.5, which wraps to 0.5 as the
  // date turns to the new year.
  EXPECT_NEAR(console.SecondsSinceMidnight(), 0.5, 0.06);
}

TEST(Calendar, DaysInMonth) {
  struct Case {
    int year;
    int month;
    int days;
  };
  // February covers the whole leap rule: 1996 divides by 4, 1900 and 2100 divide by 100 but not by
  // 400, and 2000 divides by 400.
  const Case cases[] = {
      {1995, 1, 31}, {1995, 2, 28}, {1996, 2, 29}, {1900, 2, 28},  {2000, 2, 29},
      {2100, 2, 28}, {1995, 4, 30}, {1995, 9, 30}, {1995, 11, 30}, {1995, 12, 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.month << "-" << c.year;
  }
}

}  // namespace
}  // namespace pelmo
