#include "device/clock.h"

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace pelmo {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a civil date (proleptic Gregorian), valid for any year.
int64_t DaysFromCivil(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - static_cast<int>(era * 400);
  const int mp = (month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t days, LocalTime& t) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
}

double SecondOfDay(const LocalTime& t) {
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.fraction;
}

// A wall reading as seconds since 1970-01-01 00:00:00 of the same clock, with no time zone in
// between: whole seconds, and the part of a second kept apart so that it keeps its precision.
struct WallSeconds {
  int64_t whole = 0;
  double fraction = 0;  // 0 <= fraction < 1
};

WallSeconds ToWallSeconds(const LocalTime& t) {
  const int64_t second_of_day = t.hour * 3600 + t.minute * 60 + t.second;
  return {DaysFromCivil(t.year, t.month, t.day) * kSecondsPerDay + second_of_day, t.fraction};
}

// Carries a part of a second that reached 1 (or fell below 0) into the whole seconds.
WallSeconds Normalised(WallSeconds w) {
  if (w.fraction >= 1) {
    w.whole += 1;
    w.fraction -= 1;
  } else if (w.fraction < 0) {
    w.whole -= 1;
    w.fraction += 1;
  }
  // Rounding at the very edge of a second.
  if (w.fraction >= 1 || w.fraction < 0) w.fraction = 0;
  return w;
}

LocalTime FromWallSeconds(WallSeconds w) {
  int64_t days = w.whole / kSecondsPerDay;
  int64_t second_of_day = w.whole % kSecondsPerDay;
  if (second_of_day < 0) {
    second_of_day += kSecondsPerDay;
    days -= 1;
  }
  LocalTime t;
  CivilFromDays(days, t);
  t.hour = static_cast<int>(second_of_day / 3600);
  t.minute = static_cast<int>(second_of_day / 60 % 60);
  t.second = static_cast<int>(second_of_day % 60);
  t.fraction = w.fraction;
  return t;
}

}  // namespace

int DaysInMonth(int year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  if (month == 2 && leap) return 29;
  return kDays.at(static_cast<size_t>(month - 1));
}

LocalTime SystemClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm parts{};
  localtime_r(&ts.tv_sec, &parts);
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  // A leap second shows as the last second of its minute, as the PC's clock never had one.
  t.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  t.fraction = static_cast<double>(ts.tv_nsec) / 1e9;
  return t;
}

double SystemClock::MonotonicSeconds() {
  using std::chrono::steady_clock;
  return std::chrono::duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

FakeClock::FakeClock(LocalTime start) : start_(start) {}

LocalTime FakeClock::Now() {
  // Work from the start's second of the day so that the fraction keeps its precision, and carry
  // whole days into the date.
  const double since_start_of_day = SecondOfDay(start_) + start_offset_s_ + elapsed_s_;
  const double whole = std::floor(since_start_of_day);
  const int64_t start_day_s = DaysFromCivil(start_.year, start_.month, start_.day) * kSecondsPerDay;
  return FromWallSeconds(
      Normalised({start_day_s + static_cast<int64_t>(whole), since_start_of_day - whole}));
}

void FakeClock::SetTime(LocalTime t) {
  start_ = t;
  start_offset_s_ = -elapsed_s_;
}

OffsetClock::OffsetClock(Clock& host, std::optional<CalendarDate> date,
                         std::optional<TimeOfDay> time)
    : host_(host) {
  const LocalTime host_now = host_.Now();
  LocalTime set = host_now;
  if (date) {
    set.year = date->year;
    set.month = date->month;
    set.day = date->day;
  }
  if (time) {
    set.hour = time->hour;
    set.minute = time->minute;
    set.second = time->second;
    set.fraction = 0;
  }
  const WallSeconds from = ToWallSeconds(host_now);
  const WallSeconds to = ToWallSeconds(set);
  const WallSeconds offset = Normalised({to.whole - from.whole, to.fraction - from.fraction});
  offset_whole_s_ = offset.whole;
  offset_fraction_s_ = offset.fraction;
}

LocalTime OffsetClock::Now() {
  const WallSeconds host = ToWallSeconds(host_.Now());
  return FromWallSeconds(
      Normalised({host.whole + offset_whole_s_, host.fraction + offset_fraction_s_}));
}

}  // namespace pelmo
