#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace pelmo {

// A length of time as the console's clock counts it: seconds, a real number.
using Seconds = std::chrono::duration<double>;

struct LocalTime {
  int year = 1995;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  double fraction = 0;  // of the current second, 0 <= fraction < 1
};

// A time of day as DOS's TIME command sets the PC's clock to it, 24-hour.
struct TimeOfDay {
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
};

// A date as DOS's DATE command sets the PC's clock to it.
struct CalendarDate {
  int year = 1980;
  int month = 1;  // 1..12
  int day = 1;    // 1..DaysInMonth(year, month)
};

// The days of a month (1..12) of the Gregorian calendar, February of a leap year 29.
int DaysInMonth(int year, int month);

// Wall time and a monotonic time base. The real clock reads the system; tests use a fake one
// that moves only when asked (or when the console sleeps on it).
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  virtual double MonotonicSeconds() = 0;
  virtual void SleepMs(int ms) = 0;
};

class SystemClock : public Clock {
 public:
  LocalTime Now() override;
  double MonotonicSeconds() override;
  void SleepMs(int ms) override;
};

// Time stands still until Advance or SleepMs moves it; the wall time moves with it, across
// midnight and dates as a real clock would.
class FakeClock : public Clock {
 public:
  explicit FakeClock(LocalTime start = {1995, 12, 31, 12, 0, 0, 0});
  LocalTime Now() override;
  double MonotonicSeconds() override { return elapsed_s_; }
  void SleepMs(int ms) override { Advance(ms / 1000.0); }
  void Advance(double seconds) { elapsed_s_ += seconds; }
  void SetTime(LocalTime t);

 private:
  LocalTime start_;
  double start_offset_s_ = 0;
  double elapsed_s_ = 0;
};

// The host's clock set as DOS's TIME and DATE set the PC's: from the moment it is made, its wall
// time reads the given time of day (at the start of that second) and the given date, each left
// as the host's where none is given, and runs on from there with the host's, across midnight into
// the next date. Only the wall reading is moved: the monotonic reading, which the line timing and
// every wait count on, is the host's, so setting the clock never makes a wait end early or hang.
class OffsetClock : public Clock {
 public:
  OffsetClock(Clock& host, std::optional<CalendarDate> date, std::optional<TimeOfDay> time);
  LocalTime Now() override;
  double MonotonicSeconds() override { return host_.MonotonicSeconds(); }
  void SleepMs(int ms) override { host_.SleepMs(ms); }

 private:
  Clock& host_;
  // Added to the host's wall reading: whole seconds, and a part of a second in [0, 1).
  int64_t offset_whole_s_ = 0;
  double offset_fraction_s_ = 0;
};

}  // namespace pelmo
