// The prefix file the build makes from the country file (cty.dat), read back through the call
// book's own look-up.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/record_syntax.h"
#include "tests/calldb/call_book_fixture.h"

namespace pelmo {
namespace {

// The generated file of the build tree under test ($PELMO_BUILD_DIR).
std::string GeneratedPrefixFile() {
  const char* dir = std::getenv("PELMO_BUILD_DIR");
  const std::filesystem::path build = dir != nullptr ? dir : std::filesystem::current_path();
  std::ifstream in(build / "calldb" / "calpre.pdb", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

TEST(GeneratedPrefixFile, LocatesWellKnownCallsThroughTheLookUp) {
  const std::string prefixes = GeneratedPrefixFile();
  ASSERT_FALSE(prefixes.empty()) << "no calldb/calpre.pdb in the build tree";
  struct Case {
    std::string keys;
    std::string location_row;  // row 15 from column 30
  };
  const Case cases[] = {
      {"w1aw\r", "W1AW Located: United States of America"},
      {"ja1abc\r", "JA1ABC Located: Japan"},
      // A longer prefix of the same country's block: K gives the United States, KH6 Hawaii.
      {"kh6abc\r", "KH6ABC Located: Hawaii"},
      // An exact call of the country file: TO gives France, the call itself Guadeloupe.
      {"to1q\r", "TO1Q Located: Guadeloupe"},
      // A country whose name holds a comma.
      {"ft0eab\r", "FT0EAB Located: Juan de Nova, Europa"},
  };
  for (const Case& c : cases) {
    CallBookFixture b;
    b.s.t.WriteFile("calpre.pdb", prefixes);
    b.Run(c.keys + kEscKey);
    EXPECT_EQ(b.Result().Rest(15, 30), ToRowEnd(c.location_row, 30)) << c.keys;
  }
}

TEST(GeneratedPrefixFile, HoldsTwoQuotedFieldsARecordAndEndsWithEof) {
  const std::vector<std::string> lines = LinesOf(GeneratedPrefixFile());
  ASSERT_GT(lines.size(), 1000u);
  EXPECT_EQ(lines.back(), "\"EOF\"\r\n");
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    ASSERT_TRUE(line.size() > 2 && line.ends_with("\r\n")) << i;
    ASSERT_TRUE(line.starts_with("\"")) << line;
    const std::vector<std::string> fields = ParseRecord(line.substr(0, line.size() - 2));
    ASSERT_EQ(fields.size(), 2u) << line;
    ASSERT_EQ(fields[0].find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/"),
              std::string::npos)
        << line;
    ASSERT_FALSE(fields[1].empty()) << line;
  }
  // Prefixes and exact calls alike, their overrides (AA0(4)[7], =W1AW/90(5)[8]) dropped.
  const std::string text = GeneratedPrefixFile();
  for (const char* record :
       {"\"AA0\",\"United States of America\"\r\n", "\"W1AW/90\",\"United States of America\"\r\n",
        "\"W1AW/KG4\",\"Guantanamo Bay\"\r\n", "\"JA\",\"Japan\"\r\n",
        "\"FT0E\",\"Juan de Nova, Europa\"\r\n"}) {
    EXPECT_NE(text.find(record), std::string::npos) << record;
  }
}

}  // namespace
}  // namespace pelmo
