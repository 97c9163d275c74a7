#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace pelmo {

// The seven digit texts of a scan frequency, 10 MHz first, down to 10 Hz: "1" "4" "2" "5" "0"
// "0" "0" is 14.250.00 MHz. Texts, because a scan file is read back without validation.
using FrequencyDigits = std::array<std::string, 7>;

// The four digit texts of a scan increment: 10 kHz, 1 kHz, 100 Hz, 10 Hz ("0" "5" "0" "0" is
// 5.00 kHz, shown as ".005.00").
using StepDigits = std::array<std::string, 4>;

// The digits of the frequency being scanned, as numbers, 10 MHz first (current_digits).
using CurrentDigits = std::array<int, 7>;

// A frequency as every scan screen writes it: d1 d2 "." d3 d4 d5 "." d6 d7 ("14.200.00"). Each
// digit takes its one place with the digit the scan takes from it (DigitValue), so a hand-edited
// "16" shows as the 6 that is tuned and the text stays nine characters long.
std::string FrequencyText(const FrequencyDigits& digits);

// The increment as the scan screens write it after "Inc: .0": i1 i2 "." i3 i4 ("05.00"), each
// digit in its one place like those of FrequencyText.
std::string StepDigitsText(const StepDigits& digits);

// A text field of a scan file as a screen shows it in a place `width` characters wide: cut to
// the width, or filled up with blanks, so a hand-edited field never pushes what follows it out
// of place (or the line past the screen's edge).
std::string FieldInPlace(std::string_view text, size_t width);

// The digit texts joined into one text ("1425000"; start_text, stop_text and step_text).
std::string JoinedDigits(const FrequencyDigits& digits);
std::string JoinedDigits(const StepDigits& digits);

// The value 0 to 9 of one digit text. A hand-edited file may hold "16" or "x" in a digit field:
// the last character counts when it is a digit, otherwise 0, so a frequency nibble never goes
// above 9.
int DigitValue(std::string_view text);

// The values of the seven frequency digits (the start of a pass).
CurrentDigits DigitValues(const FrequencyDigits& digits);

}  // namespace pelmo
