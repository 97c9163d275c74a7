#pragma once

#include <cstdint>

namespace pelmo {

struct LocalTime {
  int year = 1995;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  double fraction = 0;  // of the current second, 0 <= fraction < 1
};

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

}  // namespace pelmo
