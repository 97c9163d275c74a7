#include "setup/config_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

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

// Whatever stands at the names temporaries went by (a leftover, or a symlink planted to lead the
// writing to a file beside the station directory) is neither written nor followed.
TEST(ConfigFileWriter, NothingPlantedAtATemporaryNameIsWrittenOrFollowed) {
  TestConsole t;
  TempDir outside;
  outside.Write("victim", "precious");
  t.WriteFile("VOLK.TMP", std::string(100, 'x'));
  std::filesystem::create_symlink(outside.path() / "victim", t.dir.path() / "VOLK.CFG$");
  WriteConfigFile(t.console, {"1", "3", "N", "N"});
  EXPECT_EQ(t.ReadFile("VOLK.CFG"), "\"1\",\"3\",\"N\",\"N\"\r\n");
  EXPECT_EQ(outside.Read("victim"), "precious");
  EXPECT_EQ(t.ReadFile("VOLK.TMP"), std::string(100, 'x'));
  EXPECT_EQ(StationFiles(t), (std::set<std::string>{"VOLK.CFG", "VOLK.CFG$", "VOLK.TMP"}));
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

// A station killed while it writes the settings again and again (power cut, kill -9) leaves a
// VOLK.CFG that is one of the settings it wrote, whole: never a mix, never a short line.
TEST(ConfigFileWriter, AKillDuringTheWritesLeavesOneWholeSettingsLine) {
  TestConsole t;
  const ConfigFields first{"1", "3", "N", "N"};
  const ConfigFields second{"2", "8", "Y", "Y"};
  WriteConfigFile(t.console, first);
  const std::set<std::string> whole = {"\"1\",\"3\",\"N\",\"N\"\r\n",
                                       "\"2\",\"8\",\"Y\",\"Y\"\r\n"};
  for (int round = 0; round < 5; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        for (int n = 0;; ++n) WriteConfigFile(t.console, n % 2 == 0 ? second : first);
      } catch (...) {
      }
      _exit(2);
    }
    // Long enough for the child to be in the middle of one of its writes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * round));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped writing before it was killed";
    EXPECT_EQ(whole.count(t.ReadFile("VOLK.CFG")), 1u) << "round " << round;
  }
}

}  // namespace
}  // namespace pelmo
