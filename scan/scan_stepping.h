#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "scan/scan_digits.h"

namespace pelmo {

// The arithmetic of a scan step, apart from the screen and the line.

// The digit that stops the scan: once the 10 MHz digit has reached 3 the frequency is at
// 30 MHz, the top of the radio's range, and no further frequency is sent.
inline constexpr int kTopTenMhzDigit = 3;
// The highest frequency a pass start tunes to: 30.000.00 MHz in 10 Hz units.
inline constexpr int64_t kTopScanFrequency10Hz = 3'000'000;

// current_digits after one increment (the four step digit values, 10 kHz first), added a digit
// at a time from the 10 Hz digit up, each followed by its carry, then the carries of the
// 100 kHz and the 1 MHz digits: 14.209.95 + .009.99 is 14.219.94.
CurrentDigits AddIncrement(CurrentDigits digits, const StepDigits& step_digits);

// Whether the frequency has reached 30 MHz (a 10 MHz digit of 3 or more).
bool AtTopOfRange(const CurrentDigits& digits);

// The frequency of the seven digits in 10 Hz units: {1,4,2,0,1,0,0} is 1'420'100.
int64_t Frequency10Hz(const CurrentDigits& digits);

// The frequency the radio reported (main_freq_text, MHz, " 14.201") in 10 Hz units, rounded,
// so that the end of a range is judged on whole numbers: a real number such as 14.35 can come
// out a hair below its exact value. A text that holds no number reads as 0, as it always did.
int64_t ReportedFrequency10Hz(std::string_view main_freq_text);

// The mode code a file scan sends for a scan entry's mode key ("1" LSB ... "-" PKT FM), or
// nullopt for a key outside the table.
std::optional<uint8_t> ScanModeCode(std::string_view mode_key);

}  // namespace pelmo
