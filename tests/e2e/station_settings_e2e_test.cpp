// The pelmo binary refusing settings that would hang it, talk to the wrong port or overwrite the
// station's files, before it opens anything; and the simulated radio's options alone running it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace pelmo::e2e {
namespace {

namespace fs = std::filesystem;

TEST(StationSettings, RefusedWithOneLineAndExitCodeTwo) {
  const std::string config = ConfigLine("1");
  struct Case {
    const char* what;
    std::function<void(TempDir& station)> prepare;
    std::vector<std::string> args;
    std::string error_part;
  };
  const Case cases[] = {
      // A FIFO would hold the start-up forever: it is refused without being opened.
      {"FIFO pelmo.ini",
       [](TempDir& s) { mkfifo((s.path() / "pelmo.ini").c_str(), 0600); },
       {},
       "pelmo.ini is a FIFO, not a settings file"},
      {"directory pelmo.ini",
       [](TempDir& s) { fs::create_directory(s.path() / "pelmo.ini"); },
       {},
       "pelmo.ini is a directory, not a settings file"},
      {"trace over VOLK.CFG from pelmo.ini",
       [](TempDir& s) { s.Write("pelmo.ini", "sim = yes\ntrace = volk.cfg\n"); },
       {},
       "is one of the station's own files"},
      {"trace over a scan file",
       [](TempDir&) {},
       {"--sim", "--trace", "STATION/40M.SCF"},
       "is one of the station's own files"},
      {"trace into the station directory",
       [](TempDir&) {},
       {"--sim", "--trace", "STATION"},
       "is the station directory"},
      {"port out of range",
       [](TempDir&) {},
       {"--com1", "tcp:127.0.0.1:99999"},
       "the port must be a number from 1 to 65535"},
      {"screenshot over VOLK.CFG",
       [](TempDir&) {},
       {"--screenshot", "STATION/volk.cfg"},
       "the screenshot file"},
      {"screenshot into the station directory",
       [](TempDir&) {},
       {"--screenshot", "STATION"},
       "is the station directory"},
  };
  for (const Case& c : cases) {
    TempDir station;
    station.Write("VOLK.CFG", config);
    c.prepare(station);
    std::vector<std::string> args = {PelmoBinary().string(), "--dir", station.path().string(),
                                     "--ui", "headless"};
    for (const std::string& arg : c.args) {
      args.push_back(arg.starts_with("STATION")
                         ? station.path().string() + arg.substr(std::string("STATION").size())
                         : arg);
    }
    const BinaryRun run = RunBinary(args, "", 10);
    EXPECT_EQ(run.exit_code, 2) << c.what << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.error_part), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(station.Read("VOLK.CFG"), config) << c.what;
  }
}

// --sim-fast alone means the simulated radio: pelmo runs against it instead of ending with a
// link error on /dev/ttyS0.
TEST(StationSettings, SimFastAloneRunsOnTheSimulatedRadio) {
  TempDir station;
  station.Write("VOLK.CFG", ConfigLine("1"));
  const BinaryRun run = RunBinary(
      {PelmoBinary().string(), "--dir", station.path().string(), "--sim-fast", "--ui", "headless"},
      "\rqy", 30);
  ASSERT_TRUE(run.exit_code) << "pelmo did not end";
  EXPECT_EQ(*run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("Main Freq = 14.195.00"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace pelmo::e2e
