/*
 * Checks that VisibleText writes a control byte as a caret pair (0x1b becomes ^[), a byte with its
 * top bit set as a hex escape, and text over the cap as its first characters plus dots.
 */
#include "device/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmo {
namespace {

TEST(VisibleText, ShowsControlAndHighBytesAndCutsLongText) {
  struct Case {
    const char* name;
    std::string text;
    size_t max_chars;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "COM3", 60, "COM3"},
      {"title sequence", "\x1b]0;owned\x07", 60, "^[]0;owned^G"},
      {"delete and NUL", std::string("a\x7f") + '\0' + "b", 60, "a^?^@b"},
      {"upper half", "\xe9t\xc3", 60, "\\xE9t\\xC3"},
      {"cut", "abcdefgh", 5, "abcde..."},
      {"exactly the cap", "abcde", 5, "abcde"},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleText(c.text, c.max_chars), c.expected) << c.name;
}

TEST(VisibleText, TenMegabytesBecomeAShortLine) {
  const std::string huge(10'000'000, 'x');
  // The 3 are the dots added after the cut.
  EXPECT_EQ(VisibleText(huge).size(), kVisibleTextMaxChars + 3);
}

}  // namespace
}  // namespace pelmo
