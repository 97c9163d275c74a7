/*
 * Converts between the digit texts of a scan entry, the numbers the scan calculates with and the
 * fixed-width texts on the screens. Frequency and step texts for the screen go through DigitValue,
 * as the numbers do, while JoinedDigits keeps the stored texts as they are.
 */
#include "scan/scan_digits.h"

namespace pelmo {

namespace {

// One digit field in its place on a screen.
char DigitChar(std::string_view text) { return static_cast<char>('0' + DigitValue(text)); }

}  // namespace

std::string FrequencyText(const FrequencyDigits& d) {
  return {DigitChar(d[0]), DigitChar(d[1]), '.', DigitChar(d[2]),
          DigitChar(d[3]), DigitChar(d[4]), '.', DigitChar(d[5]),
          DigitChar(d[6])};
}

std::string StepDigitsText(const StepDigits& d) {
  return {DigitChar(d[0]), DigitChar(d[1]), '.', DigitChar(d[2]), DigitChar(d[3])};
}

std::string FieldInPlace(std::string_view text, size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

std::string JoinedDigits(const FrequencyDigits& digits) {
  std::string text;
  // Nothing is converted here: a field "16" adds two characters and an empty one adds none.
  for (const std::string& digit : digits) text += digit;
  return text;
}

std::string JoinedDigits(const StepDigits& digits) {
  std::string text;
  for (const std::string& digit : digits) text += digit;
  return text;
}

int DigitValue(std::string_view text) {
  // back() needs at least one character, so an empty text is answered first.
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
