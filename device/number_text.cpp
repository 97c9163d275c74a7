#include "device/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace pelmo {

namespace {

constexpr int kSignificantDigits = 7;

// The digits of |value| rounded to seven significant places, written out in positional form
// without an exponent, trailing zeros of the fraction removed.
std::string Magnitude(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  // "d.dddddde+XX": the rounding to seven digits is done once, on the binary value itself, so
  // a frequency such as 14.19476 never shows the tail of its binary expansion.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, std::fabs(value));
  const std::string_view text(buffer);
  const size_t e_pos = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  const int exponent = std::atoi(buffer + e_pos + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  // Position of the point: after (exponent + 1) digits.
  const int point = exponent + 1;
  std::string out;
  if (point <= 0) {
    out.append(1, '.').append(static_cast<size_t>(-point), '0').append(digits);
  } else if (static_cast<size_t>(point) >= digits.size()) {
    out.append(digits).append(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    const auto split = static_cast<size_t>(point);
    out.append(digits, 0, split).append(1, '.').append(digits, split);
  }
  return out;
}

}  // namespace

std::string FrequencyNumberText(double value) {
  std::string text(1, value < 0 ? '-' : ' ');
  text.append(Magnitude(value));
  return text;
}

std::string NumberText(double value) {
  std::string text = FrequencyNumberText(value);
  text.push_back(' ');
  return text;
}

}  // namespace pelmo
