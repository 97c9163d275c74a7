// tlf, Debian's contest logger, keeps its rig control on pelmo's share port through Hamlib's
// network client: the frequency on its screen follows the radio as pelmo's keys and another
// sharing program tune it.

#include <memory>
#include <string>
#include <vector>

#include "device/command_line.h"
#include "tests/e2e/pane_support.h"
#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

using Strings = std::vector<std::string>;

std::string ScreenText(const Strings& screen) {
  std::string text;
  for (const std::string& row : screen) text += row + "\n";
  return text;
}

// tlf's configuration for general logging (no contest) with its rig on Hamlib's model 2, the
// network client, at pelmo's share port; no keyer and no cluster.
std::string TlfConfig(const std::string& port) {
  return "RULES=qso\n"
         "CALL=W1PEL\n"
         "SSBMODE\n"
         "RADIO_CONTROL\n"
         "RIGMODEL=2\n"
         "RIGPORT=127.0.0.1:" +
         port + "\n";
}

class LoggerE2eTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    if (IsSkipped()) return;
    if (!FindOnPath("tlf")) {
      GTEST_SKIP() << "tlf is not installed (Debian package tlf, installed by scripts/setup.sh): "
                      "the logger test cannot run";
    }
    port_ = std::to_string(FreeLocalPort());
    pelmo_.Start({"--sim", "--share", port_});
    ASSERT_TRUE(pelmo_.WaitForTitle()) << ScreenText(pelmo_.tmux->Screen());
    pelmo_.tmux->SendKeys({"Enter"});
    ASSERT_TRUE(pelmo_.tmux->WaitFor([](const Strings& s) { return Shows(s, kMainMenuQuit); }, 15));
  }

  // tlf started in its own pane in a directory of its own (its log and its home), past its
  // start-up notes to the logging screen.
  void StartTlf() {
    tlf_dir_.Write("logcfg.dat", TlfConfig(port_));
    const std::string dir = ShellQuote(tlf_dir_.path().string());
    tlf_ =
        std::make_unique<TmuxSession>("cd " + dir + " && HOME=" + dir + " tlf -n; exec sleep 600");
    ASSERT_TRUE(tlf_->WaitForText("Press any key to continue!", 30)) << ScreenText(tlf_->Screen());
    tlf_->SendKeys({"Enter"});
  }

  // Whether tlf's screen shows the radio's frequency "TRX: 14195.0" (kHz) within timeout_s.
  bool TlfShows(const std::string& khz, double timeout_s = 20) const {
    return tlf_->WaitForText("TRX: " + khz, timeout_s);
  }

  std::string port_;
  PelmoRun pelmo_{ConfigLine("1")};
  TempDir tlf_dir_;
  std::unique_ptr<TmuxSession> tlf_;
};

TEST_F(LoggerE2eTest, TlfFollowsTheFrequencyAsPelmoAndAnotherProgramTuneTheRadio) {
  // The simulated radio starts on 14.195.00 MHz.
  StartTlf();
  ASSERT_TRUE(TlfShows("14195.0")) << ScreenText(tlf_->Screen());

  // PgUp in pelmo steps the main VFO 1 kHz up.
  pelmo_.tmux->SendKeys({"PPage"});
  ASSERT_TRUE(
      pelmo_.tmux->WaitFor([](const Strings& s) { return TextAt(s, 3, 15, 9) == "14.196.00"; }, 10))
      << TextAt(pelmo_.tmux->Screen(), 3, 1, 80);
  EXPECT_TRUE(TlfShows("14196.0")) << ScreenText(tlf_->Screen());

  // Another sharing program sets 40 m; tlf's band follows with the frequency.
  ShareClient other(std::stoi(port_));
  ASSERT_EQ(other.Ask("F 7050000"), "RPRT 0");
  EXPECT_TRUE(TlfShows(" 7050.0")) << ScreenText(tlf_->Screen());
  EXPECT_TRUE(tlf_->WaitForText(" 40SSB", 10)) << ScreenText(tlf_->Screen());

  // pelmo still answers its keys with tlf connected: Q ends it as ever.
  pelmo_.tmux->SendKeys({"Q", "y"});
  EXPECT_EQ(pelmo_.ExitCode(15), 0);
}

}  // namespace
}  // namespace pelmo::e2e
