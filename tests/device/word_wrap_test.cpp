/*
 * Checks WordWrap against a table of texts and widths, comparing the whole list of lines each
 * time.
 */
#include "device/word_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmo {
namespace {

TEST(WordWrapTest, BreaksAtBlanksAndCutsOnlyWordsLongerThanTheWidth) {
  struct Case {
    const char* text;
    size_t width;
    std::vector<std::string> lines;
  };
  // Blanks within a line are kept, those at a break dropped. The tail of a cut word shares its
  // line with the next word, as in "p b", and width 0 acts as 1.
  const Case cases[] = {
      {"", 10, {}},
      {"   ", 10, {}},
      {"short", 10, {"short"}},
      {"the quick brown fox", 10, {"the quick", "brown fox"}},
      {"abcde fghij", 11, {"abcde fghij"}},
      {"abcde fghij", 10, {"abcde", "fghij"}},
      {"a  b", 10, {"a  b"}},
      {"aaaa  bbbb ", 5, {"aaaa", "bbbb"}},
      {"a abcdefghijklmnop b", 5, {"a", "abcde", "fghij", "klmno", "p b"}},
      {"ab", 0, {"a", "b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WordWrap(c.text, c.width), c.lines) << '"' << c.text << "\" in " << c.width;
  }
}

}  // namespace
}  // namespace pelmo
