#include "setup/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/setup/file_size_limit.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

std::set<std::string> StationFiles(const TestConsole& t) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(t.dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(ConfigFileWriter, TheLineIsTheFourFieldsQuotedWithCommasBetween) {
  struct Case {
    ConfigFields fields;
    std::string line;
  };
  const Case cases[] = {
      {{"1", "3", "N", "N"}, R"("1","3","N","N")"},
      {{"2", "8", "N", "Y"}, R"("2","8","N","Y")"},
      {{"", "", "", ""}, R"("","","","")"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatConfigLine(c.fields), c.line);
}

TEST(ConfigFileWriter, WritesSeventeenBytesInPlaceOfTheOldFileAndReadsThemBack) {
  TestConsole t;
  t.WriteFile("VOLK.CFG", "\"1\",\"3\",\"Y\",\"N\"\r\nan old second line\r\n");
  WriteConfigFile(t.console, {"2", "8", "N", "Y"});

  EXPECT_EQ(t.ReadFile("VOLK.CFG"), "\"2\",\"8\",\"N\",\"Y\"\r\n");
  EXPECT_EQ(t.ReadFile("VOLK.CFG").size(), 17u);
  EXPECT_EQ(StationFiles(t), std::set<std::string>{"VOLK.CFG"});
  const auto read_back = ReadConfigFile(t.console);
  ASSERT_TRUE(read_back.has_value());
  EXPECT_EQ(read_back->com_port, "2");
  EXPECT_EQ(read_back->sam, "Y");
}

TEST(ConfigFileWriter, TakesThePlaceOfTheFileWhateverTheCaseOfItsName) {
  // A station copied from a DOS disk may hold volk.cfg; there must not be two of them afterwards.
  TestConsole t;
  t.WriteFile("volk.cfg", "\"1\",\"3\",\"Y\",\"N\"\r\n");
  WriteConfigFile(t.console, {"2", "4", "N", "N"});
  EXPECT_EQ(StationFiles(t), std::set<std::string>{"volk.cfg"});
  EXPECT_EQ(t.ReadFile("volk.cfg"), "\"2\",\"4\",\"N\",\"N\"\r\n");
}

TEST(ConfigFileWriter, ATemporaryFileLeftByAKilledWriteIsWrittenAfresh) {
  TestConsole t;
  t.WriteFile("VOLK.TMP", std::string(100, 'x'));
  WriteConfigFile(t.console, {"1", "3", "N", "N"});
  EXPECT_EQ(t.ReadFile("VOLK.CFG"), "\"1\",\"3\",\"N\",\"N\"\r\n");
  EXPECT_EQ(StationFiles(t), std::set<std::string>{"VOLK.CFG"});
}

TEST(ConfigFileWriter, ADiskFullHalfWayLeavesTheOldFileByteForByteAndNoTemporaryFile) {
  struct Case {
    const char* name;
    std::optional<std::string> old_file;
  };
  const Case cases[] = {
      {"an old configuration", "\"1\",\"3\",\"Y\",\"N\"\r\n"},
      {"no configuration yet", std::nullopt},
  };
  for (const Case& c : cases) {
    TestConsole t;
    if (c.old_file) t.WriteFile("VOLK.CFG", *c.old_file);
    std::optional<int> number;
    {
      // Room for half the line: the temporary file is left short on the disk.
      const FileSizeLimit disk_fills_up(8);
      try {
        WriteConfigFile(t.console, {"2", "8", "N", "Y"});
      } catch (const DeviceError& e) {
        number = e.number();
      }
    }
    EXPECT_EQ(number, kErrDiskFull) << c.name;
    if (c.old_file) {
      EXPECT_EQ(t.ReadFile("VOLK.CFG"), *c.old_file) << c.name;
      EXPECT_EQ(StationFiles(t), std::set<std::string>{"VOLK.CFG"}) << c.name;
    } else {
      EXPECT_TRUE(StationFiles(t).empty()) << c.name;
    }
    // Nothing stays open: the next write starts afresh and succeeds.
    WriteConfigFile(t.console, {"2", "8", "N", "Y"});
    EXPECT_EQ(t.ReadFile("VOLK.CFG"), "\"2\",\"8\",\"N\",\"Y\"\r\n") << c.name;
  }
}

}  // namespace
}  // namespace pelmo
