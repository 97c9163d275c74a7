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
  EXPECT_EQ(std::get<std::optional<std::string>>(ReadIniFile(none.path())), std::nullopt);

  TempDir station;
  station.Write("pelmo.ini", "sim = yes\n");
  EXPECT_EQ(std::get<std::optional<std::string>>(ReadIniFile(station.path())), "sim = yes\n");

  TempDir fifo;
  ASSERT_EQ(mkfifo((fifo.path() / "pelmo.ini").c_str(), 0600), 0);
  const IniText refused = ReadIniFile(fifo.path());
  ASSERT_TRUE(std::holds_alternative<OptionsError>(refused));
  EXPECT_EQ(std::get<OptionsError>(refused).message,
            "pelmo.ini is a FIFO, not a settings file: remove or rename it (in " +
                fifo.path().string() + ")");
}

}  // namespace
}  // namespace pelmo
