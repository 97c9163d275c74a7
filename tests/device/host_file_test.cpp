#include "device/host_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "tests/setup/file_size_limit.h"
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
    TempDir dir;
    const fs::path path = dir.path() / "settings";
    c.make(dir.path(), path);
    const HostFileRead read = ReadRegularFile(path, 1024);
    EXPECT_EQ(read.outcome, c.outcome) << c.what;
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

  dir.Write("full.adi", "old");
  {
    const FileSizeLimit disk_fills_up(2);
    EXPECT_NE(WriteWholeFile(dir.path() / "full.adi", "new text"), std::nullopt);
  }
  EXPECT_EQ(dir.Read("full.adi"), "old");

  EXPECT_NE(WriteWholeFile(dir.path() / "no such dir" / "x.adi", "text"), std::nullopt);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// The temporary beside the file is made new: a symlink planted at a name temporaries went by
// leads nowhere, and two writers at once never share one.
TEST(HostFile, ATemporaryIsMadeNewUnderANameOfItsOwn) {
  TempDir dir;
  TempDir outside;
  outside.Write("victim", "precious");
  fs::create_symlink(outside.path() / "victim", dir.path() / "out.adi$");
  EXPECT_EQ(WriteWholeFile(dir.path() / "out.adi", "text"), std::nullopt);
  EXPECT_EQ(dir.Read("out.adi"), "text");
  EXPECT_EQ(outside.Read("victim"), "precious");

  const NewTemporary first = CreateTemporaryBeside(dir.path() / "x.mem");
  const NewTemporary second = CreateTemporaryBeside(dir.path() / "x.mem");
  ASSERT_GE(first.fd, 0);
  ASSERT_GE(second.fd, 0);
  EXPECT_NE(first.path, second.path);
  EXPECT_EQ(first.path.filename().string().rfind("x.mem$", 0), 0u) << first.path;
  ::close(first.fd);
  ::close(second.fd);

  EXPECT_LT(CreateNewFile(dir.path() / "out.adi$"), 0);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(outside.Read("victim"), "precious");
}

// An output path is a new name or a regular file; anything else is refused before and at the
// open, which neither waits (a FIFO) nor follows a symlink (to a device, to a file, to nothing).
TEST(HostFile, AnOutputFileIsANewNameOrARegularFile) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir, const fs::path& path)> make;
    std::optional<std::string> fault;
  };
  const Case cases[] = {
      {"new name", [](const fs::path&, const fs::path&) {}, std::nullopt},
      {"regular file", [](const fs::path&, const fs::path& p) { std::ofstream(p) << "old"; },
       std::nullopt},
      {"FIFO", [](const fs::path&, const fs::path& p) { mkfifo(p.c_str(), 0600); }, "is a FIFO"},
      {"directory", [](const fs::path&, const fs::path& p) { fs::create_directory(p); },
       "is a directory"},
      {"symlink to a device",
       [](const fs::path&, const fs::path& p) { fs::create_symlink("/dev/null", p); },
       "is a symlink"},
      {"symlink to a file",
       [](const fs::path& dir, const fs::path& p) {
         std::ofstream(dir / "real") << "kept";
         fs::create_symlink(dir / "real", p);
       },
       "is a symlink"},
      {"symlink to nothing",
       [](const fs::path& dir, const fs::path& p) { fs::create_symlink(dir / "made", p); },
       "is a symlink"},
  };
  for (const Case& c : cases) {
    for (const bool whole : {false, true}) {
      TempDir dir;
      const fs::path path = dir.path() / "out";
      c.make(dir.path(), path);
      EXPECT_EQ(OutputPathFault(path), c.fault) << c.what;
      if (whole) {
        const std::optional<std::string> why = WriteWholeFile(path, "new");
        EXPECT_EQ(why, c.fault) << c.what;
      } else {
        const OutputFile file = OpenOutputFile(path);
        EXPECT_EQ(file.fd >= 0, !c.fault) << c.what;
        if (c.fault) {
          EXPECT_EQ(file.fault, *c.fault) << c.what;
        }
        if (file.fd >= 0) {
          EXPECT_TRUE(WriteAll(file.fd, "new"));
          ::close(file.fd);
        }
      }
      if (!c.fault) {
        EXPECT_EQ(dir.Read("out"), "new") << c.what;
      }
      EXPECT_FALSE(fs::exists(dir.path() / "made")) << c.what;
      if (fs::exists(dir.path() / "real")) {
        EXPECT_EQ(dir.Read("real"), "kept") << c.what;
      }
    }
  }
}

// A file longer than its reader's limit is not taken, however it grew.
TEST(HostFile, AFileLongerThanItsLimitIsNotRead) {
  TempDir dir;
  dir.Write("f", std::string(5000, 'x'));
  EXPECT_EQ(ReadRegularFile(dir.path() / "f", 5000).text.size(), 5000u);
  const HostFileRead read = ReadRegularFile(dir.path() / "f", 4999);
  EXPECT_EQ(read.outcome, Outcome::kTooLarge);
  EXPECT_TRUE(read.text.empty());
}

}  // namespace
}  // namespace pelmo
