/*
 * Checks reading and replacing of files in real temporary directories. Reading tells a regular
 * file, a missing one and anything else apart, and gives the text or the kind of object found;
 * writing returns nullopt on success and something else on failure. Each read case builds its
 * object at one path through its own function, and ReadRegularFile then runs on that path.
 */
#include "device/host_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using Outcome = HostFileRead::Outcome;

// Only a regular file is read; nothing else is even opened (a FIFO would hold the read forever,
// so the test would not end if it were).
TEST(HostFile, OnlyARegularFileIsRead) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir, const fs::path& path)> make;
    Outcome outcome;
    std::string text_or_detail;
  };
  const Case cases[] = {
      {"regular file", [](const fs::path&, const fs::path& p) { std::ofstream(p) << "a = 1\n"; },
       Outcome::kRead, "a = 1\n"},
      {"empty file", [](const fs::path&, const fs::path& p) { std::ofstream{p}; }, Outcome::kRead,
       ""},
      {"nothing", [](const fs::path&, const fs::path&) {}, Outcome::kMissing, ""},
      {"directory", [](const fs::path&, const fs::path& p) { fs::create_directory(p); },
       Outcome::kNotRegular, "a directory"},
      {"FIFO", [](const fs::path&, const fs::path& p) { mkfifo(p.c_str(), 0600); },
       Outcome::kNotRegular, "a FIFO"},
      {"symlink to a file",
       [](const fs::path& dir, const fs::path& p) {
         std::ofstream(dir / "real") << "b = 2\n";
         fs::create_symlink(dir / "real", p);
       },
       Outcome::kRead, "b = 2\n"},
      {"symlink to a FIFO",
       [](const fs::path& dir, const fs::path& p) {
         mkfifo((dir / "fifo").c_str(), 0600);
         fs::create_symlink(dir / "fifo", p);
       },
       Outcome::kNotRegular, "a FIFO"},
      {"symlink to a device",
       [](const fs::path&, const fs::path& p) { fs::create_symlink("/dev/null", p); },
       Outcome::kNotRegular, "a device"},
      {"symlink to nothing",
       [](const fs::path& dir, const fs::path& p) { fs::create_symlink(dir / "gone", p); },
       Outcome::kNotRegular, "a symlink that leads nowhere"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, since they share the name "settings".
    TempDir dir;
    const fs::path path = dir.path() / "settings";
    c.make(dir.path(), path);
    const HostFileRead read = ReadRegularFile(path);
    EXPECT_EQ(read.outcome, c.outcome) << c.what;
    // The text counts only after kRead; the other outcomes are compared by detail, which is empty
    // for a missing file.
    EXPECT_EQ(read.outcome == Outcome::kRead ? read.text : read.detail, c.text_or_detail) << c.what;
  }
}

// A written file takes its name whole; a failure leaves the older file as it was and no
// temporary file behind.
TEST(HostFile, AWholeFileTakesTheNameOnlyOnceItIsWritten) {
  TempDir dir;
  const fs::path file = dir.path() / "out.adi";
  EXPECT_EQ(WriteWholeFile(file, "first"), std::nullopt);
  EXPECT_EQ(WriteWholeFile(file, "second\r\n"), std::nullopt);
  EXPECT_EQ(dir.Read("out.adi"), "second\r\n");

  // The text goes first to the final name with "$" added. A link from there to /dev/full, where
  // writes fail for lack of space, makes the write fail before the final name is taken over.
  fs::create_symlink("/dev/full", dir.path() / "full.adi$");
  dir.Write("full.adi", "old");
  EXPECT_NE(WriteWholeFile(dir.path() / "full.adi", "new"), std::nullopt);
  EXPECT_EQ(dir.Read("full.adi"), "old");
  // symlink_status looks at the link itself; a plain exists on the path would follow it to
  // /dev/full.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "full.adi$")));

  EXPECT_NE(WriteWholeFile(dir.path() / "no such dir" / "x.adi", "text"), std::nullopt);
  // Only out.adi and full.adi are left, so neither failure added an entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace pelmo
