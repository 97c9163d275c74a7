/*
 * Parses record lines into fields and formats fields into a line, then checks that a formatted
 * record parses back unchanged.
 */
#include "common/record_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmo {
namespace {

using Fields = std::vector<std::string>;

TEST(RecordSyntax, ReadsQuotedAndBareFields) {
  struct Case {
    const char* name;
    std::string line;
    Fields fields;
  };
  // Outer blanks are trimmed from bare fields but kept inside quotes. Whatever follows a closing
  // quote is dropped up to the next comma, which also removes the carriage return of the log
  // record.
  const Case cases[] = {
      {"log record",
       R"("XY1Z"," 14.25","USB  ","12:00:00","12-31-1995","RST 599")"
       "\r",
       {"XY1Z", " 14.25", "USB  ", "12:00:00", "12-31-1995", "RST 599"}},
      {"bare fields trimmed", "  K , United States ", {"K", "United States"}},
      {"comma inside quotes", R"("X","Alpha, Beta")", {"X", "Alpha, Beta"}},
      {"text after the closing quote", R"("X"junk,"Y")", {"X", "Y"}},
      {"unclosed quote", R"("X,Y)", {"X,Y"}},
      {"empty fields", ",,", {"", "", ""}},
      {"empty line", "", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRecord(c.line), c.fields) << c.name;
}

TEST(RecordSyntax, WritesEveryFieldQuotedAndReadsItBack) {
  const Fields fields = {"XY1Z", " 14.25", "USB  ", "12:00:00", "12-31-1995", "RST 599, good"};
  const std::string line = FormatRecord(fields);
  EXPECT_EQ(line, R"("XY1Z"," 14.25","USB  ","12:00:00","12-31-1995","RST 599, good")");
  // The comma in the last field and the blanks around others survive because each field is quoted.
  EXPECT_EQ(ParseRecord(line), fields);
}

}  // namespace
}  // namespace pelmo
