// The pelmo binary without a terminal: its options, its exit codes, and a whole run headless with
// the keys on standard input.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/e2e_support.h"
#include "tests/support/png_picture.h"

namespace pelmo::e2e {
namespace {

size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(PelmoBinary, BadOptionsEndWithOneLineAndExitCodeTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string ini;  // pelmo.ini of the station directory, if not empty
    std::string error_part;
  };
  const Case cases[] = {
      {{"--bogus"}, "", "unknown option --bogus"},
      {{"--com1"}, "", "--com1 needs a value"},
      {{}, "com1 = sim\nspeed = 9600\n", "pelmo.ini line 2: unknown key 'speed'"},
      {{"--dir", "/nonexistent/station"}, "", "/nonexistent/station is not a directory"},
  };
  for (const Case& c : cases) {
    TempDir station;
    if (!c.ini.empty()) station.Write("pelmo.ini", c.ini);
    std::vector<std::string> args = {PelmoBinary().string(), "--dir", station.path().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const BinaryRun run = RunBinary(args, "", 10);
    EXPECT_EQ(run.exit_code, 2) << c.error_part;
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("pelmo: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.error_part), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(PelmoBinary, VersionAndHelp) {
  const BinaryRun version = RunBinary({PelmoBinary().string(), "--version"}, "", 10);
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "pelmo 1.0\n");
  const BinaryRun help = RunBinary({PelmoBinary().string(), "--help"}, "", 10);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--com1 PORT"), std::string::npos);
  EXPECT_EQ(help.err, "");
}

// pelmo.ini picks the unpaced simulated radio, the headless screen and a trace; the keys come on
// standard input: Enter on the title screen, then Q and y at the main loop.
TEST(PelmoBinary, HeadlessRunFromTheIniFileWithKeysOnStandardInput) {
  TempDir station;
  station.Write("VOLK.CFG", ConfigLine("1"));
  station.Write("pelmo.ini",
                "# a station without a terminal\n"
                "sim = yes\n"
                "sim-fast = yes\n"
                "ui = headless\n"
                "trace = line.trace\n");
  const BinaryRun run =
      RunBinary({PelmoBinary().string(), "--dir", station.path().string()}, "\rqy", 30);
  ASSERT_TRUE(run.exit_code) << "pelmo did not end";
  EXPECT_EQ(*run.exit_code, 0) << run.err;
  // The final screen is printed: the main screen with the quit question on it.
  EXPECT_NE(run.out.find(" Are You Sure You Want to QUIT  ( Y , N ) ?"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Main Freq = 14.195.00"), std::string::npos) << run.out;
  // The trace is counted from the station directory that holds pelmo.ini.
  const std::optional<std::string> trace = station.Read("line.trace");
  ASSERT_TRUE(trace) << "no trace written";
  const size_t identify = trace->find("> 00 00 00 00 FA");
  const size_t start = trace->find("> 00 00 00 00 E8");
  EXPECT_NE(identify, std::string::npos) << *trace;
  EXPECT_NE(start, std::string::npos) << *trace;
  EXPECT_LT(identify, start);
}

// Screenshots without a window: F12 among the keys on standard input writes the first free
// pelmo-screen-N.png, and --screenshot the last screen (the quit question) on exit.
TEST(PelmoBinary, HeadlessScreenshotsFromF12AndOnExit) {
  TempDir station;
  station.Write("VOLK.CFG", ConfigLine("1"));
  station.Write("pelmo-screen-1.png", "someone else's");
  const BinaryRun run =
      RunBinary({PelmoBinary().string(), "--dir", station.path().string(), "--sim-fast", "--ui",
                 "headless", "--screenshot", (station.path() / "last.png").string()},
                "\r\x1b[24~qy", 30);
  ASSERT_TRUE(run.exit_code) << "pelmo did not end";
  EXPECT_EQ(*run.exit_code, 0) << run.err;
  EXPECT_EQ(station.Read("pelmo-screen-1.png"), "someone else's");
  for (const char* name : {"pelmo-screen-2.png", "last.png"}) {
    const PictureRead read = ReadPalettePng((station.path() / name).string());
    ASSERT_TRUE(read.picture) << read.error;
    EXPECT_EQ(read.picture->width, 640) << name;
    EXPECT_EQ(read.picture->height, 350) << name;
  }
  // The keys after F12 reached the program: it asked and ended.
  EXPECT_NE(run.out.find(" Are You Sure You Want to QUIT  ( Y , N ) ?"), std::string::npos);
}

}  // namespace
}  // namespace pelmo::e2e
