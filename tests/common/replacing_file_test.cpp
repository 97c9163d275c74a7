#include "common/replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "device/device_error.h"
#include "tests/setup/file_size_limit.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

constexpr int kChannel = 1;

std::set<std::string> StationFiles(const TestConsole& t) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(t.dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(ReplacingFile, ACommittedFileTakesTheOldOnesPlace) {
  TestConsole t;
  t.WriteFile("SV.MEM", "old\r\n");
  ReplacingFile file(t.console, kChannel, "SV.MEM");
  file.Write("new", true);
  file.Commit();
  EXPECT_EQ(t.ReadFile("SV.MEM"), "new\r\n");
  EXPECT_EQ(StationFiles(t), std::set<std::string>{"SV.MEM"});
}

// The two steps of a commit that can fail: forcing the text to the disk, and the new file taking
// the old one's name. Either way the failure is thrown, whatever stood under the name is left as
// it was, and no temporary file stays.
TEST(ReplacingFile, ACommitThatFailsLeavesTheOldFileAndNoTemporary) {
  struct Case {
    const char* name;
    // Makes the commit fail; what it returns lives until the commit has been tried.
    std::function<std::shared_ptr<void>(TestConsole&)> fault;
    int error;
  };
  const Case cases[] = {
      // The disk fills up as the buffered text goes out.
      {"the flush fails", [](TestConsole&) { return std::make_shared<FileSizeLimit>(8); },
       kErrDiskFull},
      // A folder stands under the name, so the rename cannot replace it.
      {"the rename fails",
       [](TestConsole& t) {
         std::filesystem::remove(t.dir.path() / "SV.MEM");
         std::filesystem::create_directory(t.dir.path() / "SV.MEM");
         t.WriteFile("SV.MEM/KEEP", "kept");
         return std::shared_ptr<void>();
       },
       kErrPathAccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestConsole t;
    t.WriteFile("SV.MEM", "old\r\n");
    std::optional<int> error;
    {
      ReplacingFile file(t.console, kChannel, "SV.MEM");
      file.Write("a new record longer than the disk's room", true);
      const std::shared_ptr<void> fault = c.fault(t);
      try {
        file.Commit();
      } catch (const DeviceError& e) {
        error = e.number();
      }
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(StationFiles(t), std::set<std::string>{"SV.MEM"});
    EXPECT_EQ(t.TemporaryFiles(), std::vector<std::string>{});
    if (std::filesystem::is_directory(t.dir.path() / "SV.MEM")) {
      EXPECT_EQ(t.ReadFile("SV.MEM/KEEP"), "kept");
    } else {
      EXPECT_EQ(t.ReadFile("SV.MEM"), "old\r\n");
    }
  }
}

}  // namespace
}  // namespace pelmo
