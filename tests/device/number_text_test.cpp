#include "device/number_text.h"

#include <gtest/gtest.h>

namespace pelmo {
namespace {

struct Case {
  double value;
  const char* text;
};

TEST(NumberText, SignDigitsAndTrailingBlank) {
  constexpr Case kCases[] = {
      {0, " 0 "},
      {1, " 1 "},
      {5, " 5 "},
      {27, " 27 "},
      {100, " 100 "},
      {-1, "-1 "},
      {0.5, " .5 "},
      {-0.25, "-.25 "},
      {0.01, " .01 "},
      {9.99, " 9.99 "},
      {-645.36, "-645.36 "},
      {14.19576, " 14.19576 "},
      {1234567, " 1234567 "},
      // Seven significant digits: the eighth rounds, and zeros left by the rounding go.
      {14.194759765624999, " 14.19476 "},
      {1.23456789, " 1.234568 "},
      {0.99999999, " 1 "},
      {2.0000001, " 2 "},
      {-0.000125, "-.000125 "},
      {-0.0, " 0 "},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(NumberText(c.value), c.text) << c.value;
  }
}

TEST(NumberText, FrequencyFormKeepsTheLeadingBlankOnly) {
  constexpr Case kCases[] = {
      {14.25, " 14.25"},
      {14.19576, " 14.19576"},
      {7.0405, " 7.0405"},
      {0.5, " .5"},
      {29.99999, " 29.99999"},
      // A single-precision quotient such as 14,194.76 / 1000 still shows seven digits.
      {static_cast<double>(14194.76f / 1000.0f), " 14.19476"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FrequencyNumberText(c.value), c.text) << c.value;
  }
}

}  // namespace
}  // namespace pelmo
