#include "device/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace pelmo {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// Days since 1970-01-01 of a civil date (proleptic Gregorian), valid for any year.
long DaysFromCivil(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const long era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - static_cast<int>(era * 400);
  const int mp = (month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long days, LocalTime& t) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long doe = days - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
}

double SecondOfDay(const LocalTime& t) {
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.fraction;
}

}  // namespace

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
  t.fraction = ts.tv_nsec / 1e9;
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
  const double day_shift = std::floor(since_start_of_day / kSecondsPerDay);
  double second_of_day = since_start_of_day - day_shift * kSecondsPerDay;
  if (second_of_day >= kSecondsPerDay) second_of_day = 0;  // rounding at the very edge
  LocalTime t;
  CivilFromDays(DaysFromCivil(start_.year, start_.month, start_.day) + static_cast<long>(day_shift),
                t);
  const double whole = std::floor(second_of_day);
  const long s = static_cast<long>(whole);
  t.hour = static_cast<int>(s / 3600);
  t.minute = static_cast<int>(s / 60 % 60);
  t.second = static_cast<int>(s % 60);
  t.fraction = second_of_day - whole;
  return t;
}

void FakeClock::SetTime(LocalTime t) {
  start_ = t;
  start_offset_s_ = -elapsed_s_;
}

}  // namespace pelmo
