#include "scan/scan_stepping.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "common/key_table.h"

namespace pelmo {

namespace {

// Indices into current_digits.
constexpr int kTenMhz = 0;
constexpr int kOneMhz = 1;
constexpr int kHundredKhz = 2;
constexpr int kTenKhz = 3;
constexpr int kOneKhz = 4;
constexpr int kHundredHz = 5;
constexpr int kTenHz = 6;

// One addition of the increment: the digit that takes a step digit (or none), and the digit
// that takes its carry.
struct CarryRow {
  int digit;
  int step_digit;  // index into the step digits, or kNoStep
  int carry_into;
};
constexpr int kNoStep = -1;
// The order matters: the radio has always been stepped this way, low digits first, and the
// 100 kHz and 1 MHz digits only carry.
constexpr std::array<CarryRow, 6> kCarryRows = {{
    {kTenHz, 3, kHundredHz},
    {kHundredHz, 2, kOneKhz},
    {kOneKhz, 1, kTenKhz},
    {kTenKhz, 0, kHundredKhz},
    {kHundredKhz, kNoStep, kOneMhz},
    {kOneMhz, kNoStep, kTenMhz},
}};

struct ModeKeyRow {
  char key;
  uint8_t mode_code;
};
constexpr std::array<ModeKeyRow, 11> kModeKeys = {{
    {'1', 0},   // LSB
    {'2', 1},   // USB
    {'3', 2},   // CW wide
    {'4', 3},   // CW narrow
    {'5', 4},   // AM wide
    {'6', 5},   // AM narrow
    {'7', 6},   // FM
    {'8', 8},   // RTTY LSB
    {'9', 9},   // RTTY USB
    {'0', 10},  // PKT LSB
    {'-', 11},  // PKT FM
}};

constexpr double kTenHzPerMhz = 100'000;

}  // namespace

CurrentDigits AddIncrement(CurrentDigits digits, const StepDigits& step_digits) {
  for (const CarryRow& row : kCarryRows) {
    if (row.step_digit != kNoStep) digits[row.digit] += DigitValue(step_digits[row.step_digit]);
    if (digits[row.digit] >= 10) {
      digits[row.carry_into] += 1;
      digits[row.digit] -= 10;
    }
  }
  return digits;
}

bool AtTopOfRange(const CurrentDigits& digits) { return digits[kTenMhz] >= kTopTenMhzDigit; }

int64_t Frequency10Hz(const CurrentDigits& digits) {
  int64_t value = 0;
  for (const int digit : digits) value = value * 10 + digit;
  return value;
}

int64_t ReportedFrequency10Hz(std::string_view main_freq_text) {
  while (!main_freq_text.empty() && main_freq_text.front() == ' ') main_freq_text.remove_prefix(1);
  double mhz = 0;
  const char* first = main_freq_text.data();
  const auto [end, error] = std::from_chars(first, first + main_freq_text.size(), mhz);
  if (error != std::errc{} || end == first) return 0;
  return std::llround(mhz * kTenHzPerMhz);
}

std::optional<uint8_t> ScanModeCode(std::string_view mode_key) {
  if (mode_key.size() != 1) return std::nullopt;
  if (const ModeKeyRow* row = FindKeyRow(kModeKeys, mode_key[0])) return row->mode_code;
  return std::nullopt;
}

}  // namespace pelmo
