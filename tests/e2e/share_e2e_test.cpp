// Hamlib's rigctl, through its network client (model 2), shares the radio with pelmo running on
// the simulated radio: its answers are the radio's (frequency, mode, PTT, split), and pelmo's
// screen shows its changes.

#include <sstream>
#include <string>
#include <vector>

#include "device/command_line.h"
#include "tests/e2e/pane_support.h"
#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

using Strings = std::vector<std::string>;

Strings Lines(const std::string& text) {
  Strings lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string Joined(const Strings& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

class ShareE2eTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    if (IsSkipped()) return;
    const auto rigctl = FindOnPath("rigctl");
    if (!rigctl) {
      GTEST_SKIP() << "rigctl is not installed (Debian package libhamlib-utils, installed by "
                      "scripts/setup.sh): the sharing test cannot run";
    }
    rigctl_ = rigctl->string();
    port_ = std::to_string(FreeLocalPort());
    run_.Start({"--sim", "--share", port_});
    ASSERT_TRUE(run_.WaitForTitle()) << [&] {
      std::string screen;
      for (const std::string& row : run_.tmux->Screen()) screen += row + "\n";
      return screen;
    }();
    run_.tmux->SendKeys({"Enter"});
    ASSERT_TRUE(Until([](const Strings& s) { return Shows(s, kMainMenuQuit); }, 15));
  }

  // One rigctl run of these commands; its output lines.
  Strings Rigctl(const Strings& commands) const {
    Strings args = {rigctl_, "-m", "2", "-r", "127.0.0.1:" + port_};
    args.insert(args.end(), commands.begin(), commands.end());
    const BinaryRun run = RunBinary(args, "", 30);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return Lines(run.out);
  }

  bool Until(const std::function<bool(const Strings&)>& done, double timeout_s = 10) const {
    return run_.tmux->WaitFor(done, timeout_s);
  }
  bool RowShows(int row, int col, const std::string& text) const {
    return Until([&](const Strings& s) { return TextAt(s, row, col, text.size()) == text; });
  }

  std::string rigctl_;
  std::string port_;
  PelmoRun run_{ConfigLine("1")};
};

TEST_F(ShareE2eTest, RigctlReadsAndSetsWhatPelmoShows) {
  // The simulated radio starts on 14.195.00 MHz USB with the 2.4 kHz filter.
  EXPECT_EQ(Rigctl({"f", "m", "t", "v"}), (Strings{"14195000", "USB", "2400", "0", "VFOA"}));

  EXPECT_EQ(Rigctl({"F", "14250000", "f", "M", "LSB", "2000", "m"}),
            (Strings{"14250000", "LSB", "2000"}));
  EXPECT_TRUE(RowShows(3, 15, "14.250.00  Mode = LSB   2.0 Khz"))
      << TextAt(run_.tmux->Screen(), 3, 1, 80);

  // rigctl ends after its commands: the transmitter it keyed does not stay on the air.
  EXPECT_EQ(Rigctl({"M", "USB", "2400", "T", "1", "t"}), Strings{"1"});
  EXPECT_TRUE(RowShows(3, 33, "USB   2.4 Khz"));
  EXPECT_EQ(Rigctl({"t", "v"}), (Strings{"0", "VFOA"}));

  // A program that stays connected keeps it keyed until it unkeys, or goes away.
  {
    ShareClient held(std::stoi(port_));
    ASSERT_EQ(held.Ask("T 1"), "RPRT 0");
    EXPECT_TRUE(RowShows(7, 55, " TX-< ON THE AIR >-TX"));
  }
  EXPECT_TRUE(RowShows(7, 55, "                     "));
  EXPECT_EQ(Rigctl({"t"}), Strings{"0"});

  // Split on, with the sub VFO's frequency to transmit on, and off again.
  EXPECT_EQ(Rigctl({"S", "1", "VFOB", "I", "14260000", "s", "i"}),
            (Strings{"1", "VFOB", "14260000"}));
  EXPECT_TRUE(Until([](const Strings& s) { return Joined(s).find("SPLIT") != std::string::npos; }))
      << Joined(run_.tmux->Screen());
  EXPECT_EQ(Rigctl({"S", "0", "VFOA", "s", "i"}), (Strings{"0", "VFOA", "0"}));
  // The VFO operations are advertised, so Hamlib's client sends them: the VFOs swapped and back.
  // (Each read is a run of its own: the client answers a read just after its own operation from
  // its cache.)
  EXPECT_EQ(Rigctl({"G", "XCHG"}), Strings{});
  EXPECT_EQ(Rigctl({"f"}), Strings{"14260000"});
  EXPECT_EQ(Rigctl({"G", "XCHG"}), Strings{});
  EXPECT_EQ(Rigctl({"f"}), Strings{"14250000"});

  // Split mode is the sub VFO's, RIT the clarifier; the S-meter and the dial lock are advertised,
  // so Hamlib's client asks for them.
  EXPECT_EQ(Rigctl({"X", "LSB", "-1", "x", "J", "-120", "j", "z", "u", "LOCK"}),
            (Strings{"LSB", "2400", "-120", "0", "0"}));
  EXPECT_TRUE(RowShows(5, 3, " *   *  Rx Clar OS =  -.12"))
      << TextAt(run_.tmux->Screen(), 5, 1, 80);
  const Strings strength = Rigctl({"l", "STRENGTH"});
  ASSERT_EQ(strength.size(), 1u);
  EXPECT_GE(std::stoi(strength[0]), -54);
  EXPECT_LE(std::stoi(strength[0]), 75);
  EXPECT_EQ(Rigctl({"J", "0", "j"}), Strings{"0"});

  // pelmo still answers its keys: Q ends it as ever.
  run_.tmux->SendKeys({"Q", "y"});
  EXPECT_EQ(run_.ExitCode(15), 0);
}

}  // namespace
}  // namespace pelmo::e2e
