/*
 * Checks how ReadIniFile answers for a station directory, using real files in temporary
 * directories. The result is a variant: an optional text, empty when no file is there, or an
 * OptionsError whose message names the directory. File type, content and permission bits decide
 * which comes back.
 */
#include "app/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

TEST(IniFile, ReadWhenThereRefusedWhenNotAFile) {
  TempDir none;
  // A missing file is an ordinary case, so it gives an empty optional and not an OptionsError.
  EXPECT_EQ(std::get<std::optional<std::string>>(ReadIniFile(none.path())), std::nullopt);

  TempDir station;
  station.Write("pelmo.ini", "sim = yes\n");
  EXPECT_EQ(std::get<std::optional<std::string>>(ReadIniFile(station.path())), "sim = yes\n");

  TempDir fifo;
  // A plain open of a FIFO for reading blocks until a writer comes, and none does here, so such a
  // reader would hang the test.
  ASSERT_EQ(mkfifo((fifo.path() / "pelmo.ini").c_str(), 0600), 0);
  const IniText refused = ReadIniFile(fifo.path());
  ASSERT_TRUE(std::holds_alternative<OptionsError>(refused));
  EXPECT_EQ(std::get<OptionsError>(refused).message,
            "pelmo.ini is a FIFO, not a settings file: remove or rename it (in " +
                fifo.path().string() + ")");
}

}  // namespace
}  // namespace pelmo

namespace pelmo {
namespace {

// A pelmo.ini with the page's token must be its owner's alone; one without may be read by all.
TEST(IniFile, AWebTokenOthersMayReadIsRefused) {
  struct Case {
    std::string text;
    mode_t mode;
    bool read;
  };
  const Case cases[] = {
      {"web-token = 0123456789abcdef\n", 0600, true},
      {"web_token = 0123456789abcdef\n", 0640, false},
      {"web-token = 0123456789abcdef\n", 0604, false},
      {"# web-token = 0123456789abcdef\nsim = yes\n", 0644, true},
      {"sim = yes\n", 0644, true},
  };
  for (const Case& c : cases) {
    TempDir station;
    station.Write("pelmo.ini", c.text);
    // Sets the exact mode after writing, because the bits a file is created with pass through the
    // umask.
    ASSERT_EQ(::chmod((station.path() / "pelmo.ini").c_str(), c.mode), 0);
    const IniText text = ReadIniFile(station.path());
    if (c.read) {
      EXPECT_EQ(std::get<std::optional<std::string>>(text), c.text);
    } else {
      ASSERT_TRUE(std::holds_alternative<OptionsError>(text)) << c.text;
      EXPECT_EQ(std::get<OptionsError>(text).message,
                "pelmo.ini holds a web-token but group or others may read it: chmod 600 "
                "pelmo.ini (in " +
                    station.path().string() + ")");
    }
  }
}

}  // namespace
}  // namespace pelmo
