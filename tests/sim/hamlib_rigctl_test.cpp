// Hamlib's rigctl, an independent CAT client, talks to ft1000d-sim over a pseudo-terminal: what it
// sets it must read back, and what the simulator's state file holds it must find in the memories.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/sim/child_process.h"

namespace pelmo::sim {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// A channel record as a line of the simulator's state file.
std::string MemoryLine(int channel, uint32_t freq_10hz, int byte5, int offset_10hz, int mode,
                       int filter) {
  const int offset = offset_10hz < 0 ? 65536 + offset_10hz : offset_10hz;
  const int bytes[16] = {0,
                         static_cast<int>(freq_10hz >> 16),
                         static_cast<int>((freq_10hz >> 8) & 0xFF),
                         static_cast<int>(freq_10hz & 0xFF),
                         byte5,
                         offset >> 8,
                         offset & 0xFF,
                         mode,
                         filter};
  std::string line = "memory " + std::to_string(channel);
  for (const int b : bytes) line += "," + std::to_string(b);
  return line + "\n";
}

class HamlibRigctl : public testing::Test {
 protected:
  void SetUp() override {
    const auto rigctl = FindOnPath("rigctl");
    if (!rigctl) {
      GTEST_SKIP() << "rigctl is not installed (Debian package libhamlib-utils, installed by "
                      "scripts/setup.sh): the Hamlib peer test cannot run";
    }
    rigctl_ = *rigctl;
    const fs::path simulator = SimulatorPath();
    ASSERT_TRUE(fs::exists(simulator)) << simulator << " is not built";
    dir_ = fs::path(testing::TempDir()) /
           ("hamlib_rigctl_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    link_ = dir_ / "ft1000d";
    state_ = dir_ / "state.txt";
    // Channel 42: 21.074.00 MHz USB, 2.0 kHz filter, RX clarifier on at +1.20 kHz.
    std::ofstream(state_) << "# written by the test\n" << MemoryLine(42, 2107400, 2, 120, 1, 1);
    simulator_ = std::make_unique<Child>(
        std::vector<std::string>{simulator, "--link", link_, "--state", state_, "--seed", "5",
                                 "--frame-log", dir_ / "frames.log"},
        dir_ / "simulator.err");
    ASSERT_TRUE(simulator_->started());
    const std::string first = simulator_->ReadOutput(std::chrono::seconds(10), true);
    ASSERT_EQ(first.rfind("/dev/pts/", 0), 0u)
        << "simulator said: " << first << ReadFile(dir_ / "simulator.err");
    ASSERT_EQ(fs::read_symlink(link_).string() + "\n", first);
  }

  void TearDown() override {
    simulator_.reset();
    // A failed test leaves its frame log and error output behind for a look.
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
  }

  // One rigctl run with the given commands; returns its output lines.
  std::vector<std::string> Rigctl(const std::vector<std::string>& commands) {
    std::vector<std::string> args = {rigctl_, "-m", "1003",           "-r", link_, "-s",
                                     "4800",  "-C", "cache_timeout=0"};
    args.insert(args.end(), commands.begin(), commands.end());
    Child rigctl(args, dir_ / "rigctl.err");
    EXPECT_TRUE(rigctl.started());
    const std::string out = rigctl.ReadOutput(std::chrono::seconds(60));
    EXPECT_EQ(rigctl.Wait(), 0) << ReadFile(dir_ / "rigctl.err");
    return Lines(out);
  }

  std::string rigctl_;
  fs::path dir_;
  fs::path link_;
  fs::path state_;
  std::unique_ptr<Child> simulator_;
};

TEST_F(HamlibRigctl, FrequencyAndModeReadBackAsSet) {
  struct Case {
    const char* mode;
    const char* width;
    const char* mode_read;
    const char* width_read;
  };
  // Where rigctl is given no width it picks one; the radio's filter then tells it back.
  const Case cases[] = {
      {"USB", "500", "USB", "500"},   {"LSB", "2000", "LSB", "2000"},
      {"CW", "500", "CW", "500"},     {"CW", "2400", "CW", "2400"},
      {"AM", "6000", "AM", "6000"},   {"FM", "0", "FM", "8000"},
      {"RTTYR", "0", "RTTYR", "250"}, {"PKTLSB", "0", "PKTLSB", "250"},
      {"USB", "250", "USB", "250"},
  };
  std::vector<std::string> commands = {"F", "7123450", "f", "F", "29600000", "f"};
  std::vector<std::string> expected = {"7123450", "29600000"};
  for (const Case& c : cases) {
    commands.insert(commands.end(), {"M", c.mode, c.width, "m"});
    expected.insert(expected.end(), {c.mode_read, c.width_read});
  }
  EXPECT_EQ(Rigctl(commands), expected);

  // The state is saved when the simulator is stopped.
  EXPECT_EQ(simulator_->Stop(SIGINT), 0);
  EXPECT_NE(ReadFile(state_).find("vfo_a freq_10hz=2960000 mode=1 filter=3"), std::string::npos)
      << ReadFile(state_);
}

TEST_F(HamlibRigctl, MeterFollowsTheBandAndThePowerOutput) {
  // A time-signal carrier at 10 MHz; nothing but noise half a megahertz above it.
  const std::vector<std::string> lines =
      Rigctl({"M", "USB", "2400", "F", "10000000", "l", "STRENGTH", "F", "10500000", "l",
              "STRENGTH", "T", "1", "l", "RFPOWER", "T", "0"});
  ASSERT_EQ(lines.size(), 3u);
  const int carrier_db = std::stoi(lines[0]);
  const int quiet_db = std::stoi(lines[1]);
  EXPECT_LT(quiet_db, -30) << "the noise floor is a few S units below S9";
  EXPECT_GE(carrier_db, quiet_db + 15);
  // 100 W is about 121 of 255 on the power meter.
  const double power = std::stod(lines[2]);
  EXPECT_GT(power, 0.42);
  EXPECT_LT(power, 0.52);
}

TEST_F(HamlibRigctl, MemoryChannelFromTheStateFile) {
  const std::vector<std::string> lines = Rigctl({"h", "42", "1"});
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  EXPECT_NE(all.find("Channel: 42"), std::string::npos) << all;
  EXPECT_NE(all.find("Freq:   21.0740000 MHz\tMode:   USB\tWidth:   2.0000 kHz"), std::string::npos)
      << all;
  EXPECT_NE(all.find("RIT: +1.2000 kHz"), std::string::npos) << all;
  // And a channel of the simulator's own start state.
  const std::vector<std::string> start = Rigctl({"h", "1", "1"});
  ASSERT_GE(start.size(), 3u);
  EXPECT_EQ(start[2].rfind("Freq:   14.2500000 MHz\tMode:   USB", 0), 0u) << start[2];
}

// A client that went away in the middle of a frame left two bytes behind; rigctl coming after it
// still gets its own frames answered.
TEST_F(HamlibRigctl, AnswersAfterAClientLeftHalfAFrame) {
  {
    const int fd = ::open(link_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    const uint8_t half[2] = {0x00, 0x00};
    EXPECT_EQ(::write(fd, half, sizeof half), 2);
    ::close(fd);
  }
  // The simulator is on the real clock: the next program starts a real while later.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(Rigctl({"F", "7050000", "f"}), std::vector<std::string>{"7050000"});
}

}  // namespace
}  // namespace pelmo::sim
