/*
 * Turns the digit texts of a scan into display text, joined text and numbers. Only the numeric
 * conversions tame odd fields; the text functions pass them on.
 */
#include "scan/scan_digits.h"

namespace pelmo {

std::string FrequencyText(const FrequencyDigits& d) {
  return d[0] + d[1] + "." + d[2] + d[3] + d[4] + "." + d[5] + d[6];
}

std::string StepDigitsText(const StepDigits& d) { return d[0] + d[1] + "." + d[2] + d[3]; }

// Joins fields as they stand, so "05" and "5" differ here although DigitValue reads both as 5.
std::string JoinedDigits(const FrequencyDigits& digits) {
  std::string text;
  for (const std::string& digit : digits) text += digit;
  return text;
}

std::string JoinedDigits(const StepDigits& digits) {
  std::string text;
  for (const std::string& digit : digits) text += digit;
  return text;
}

int DigitValue(std::string_view text) {
  if (text.empty()) return 0;
  const char last = text.back();
  return last >= '0' && last <= '9' ? last - '0' : 0;
}

CurrentDigits DigitValues(const FrequencyDigits& digits) {
  CurrentDigits values{};
  for (size_t i = 0; i < digits.size(); ++i) values[i] = DigitValue(digits[i]);
  return values;
}

}  // namespace pelmo
