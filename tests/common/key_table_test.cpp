#include "common/key_table.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "device/key_press.h"

namespace pelmo {
namespace {

struct OneCaseRow {
  Key key;
  int value;
};

struct EitherCaseRow {
  Key key;
  Key other_case;
  int value;
};

constexpr std::array<OneCaseRow, 3> kDigits = {{{'1', 1}, {'2', 2}, {'1', 99}}};
constexpr std::array<EitherCaseRow, 2> kLetters = {{{'P', 'p', 10}, {'M', 'm', 20}}};

// The finder works at compile time too, so a table can be checked where it is written.
static_assert(FindKeyRow(kLetters, 'm')->value == 20);

TEST(KeyTable, TheFirstRowThatTakesTheKeyOrNone) {
  struct Case {
    Key key;
    int digit_value;   // 0: no row
    int letter_value;  // 0: no row
  };
  const Case cases[] = {
      {'1', 1, 0},  // the first of two rows for the same key
      {'2', 2, 0}, {'P', 0, 10}, {'p', 0, 10}, {'m', 0, 20}, {'3', 0, 0}, {'x', 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key.ch()));
    const OneCaseRow* digit = FindKeyRow(kDigits, c.key);
    const EitherCaseRow* letter = FindKeyRow(kLetters, c.key);
    EXPECT_EQ(digit == nullptr ? 0 : digit->value, c.digit_value);
    EXPECT_EQ(letter == nullptr ? 0 : letter->value, c.letter_value);
  }
  // A row without other_case takes its key in that case only.
  constexpr std::array<OneCaseRow, 1> kUpper = {{{'Q', 1}}};
  EXPECT_EQ(FindKeyRow(kUpper, 'q'), nullptr);
  // Down's scan code is 80, the code of 'P': an extended key is never a letter's row.
  EXPECT_EQ(FindKeyRow(kLetters, kDown), nullptr);
}

}  // namespace
}  // namespace pelmo
