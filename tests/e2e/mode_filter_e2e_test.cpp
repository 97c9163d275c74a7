// The mode selection and the bandpass filter against the built-in simulated radio, driven as a
// user would: the new mode or filter shows in the status area once the radio has taken it.

#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

// The simulator starts with the main VFO on USB through the 2.4 kHz filter and the sub VFO on
// LSB.
const PlacedText kSubOnLsb = {9, 33, "LSB  "};
const PlacedText kSubOnUsb = {9, 33, "USB  "};
const PlacedText kMainThrough2400Hz = {3, 38, " 2.4 Khz"};
const PlacedText kMainThrough500Hz = {3, 38, " 500 Hz "};

class ModeAndFilterOnSim : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    if (IsSkipped()) return;
    run_.Start({"--sim"});
    ASSERT_TRUE(run_.WaitForTitle());
    run_.tmux->SendKeys({"Enter"});
    ASSERT_TRUE(Until({kMainMenuQuit, kSubOnLsb, kMainThrough2400Hz}))
        << "no main screen with the simulator's start state:\n"
        << Rows();
  }

  // Waits until the screen shows all of `texts`.
  bool Until(const std::vector<PlacedText>& texts, double timeout_s = 15) const {
    return run_.tmux->WaitFor(
        [&](const std::vector<std::string>& s) {
          for (const PlacedText& t : texts) {
            if (!Shows(s, t)) return false;
          }
          return true;
        },
        timeout_s);
  }
  std::string Rows() const {
    std::string rows;
    for (const std::string& line : run_.tmux->Screen()) rows += line + "\n";
    return rows;
  }

  PelmoRun run_{ConfigLine("1")};
};

TEST_F(ModeAndFilterOnSim, OThenSThenTwoPutsTheSubVfoOnUsb) {
  run_.tmux->SendKeys({"O"});
  ASSERT_TRUE(Until({{14, 19, "Select Mode on Main or Sub VFO ( M or S )"}})) << Rows();
  run_.tmux->SendKeys({"S"});
  ASSERT_TRUE(Until({{18, 1, "   1      2      3      4      5"}})) << Rows();
  run_.tmux->SendKeys({"2"});
  EXPECT_TRUE(Until({kSubOnUsb, kMainMenuQuit})) << Rows();
  EXPECT_TRUE(run_.Running());
}

TEST_F(ModeAndFilterOnSim, BThenMThenThreePutsTheMainVfoThroughThe500HzFilter) {
  run_.tmux->SendKeys({"B"});
  ASSERT_TRUE(Until({{15, 23, " Main or Sub VFO ( Press M or S )"}})) << Rows();
  run_.tmux->SendKeys({"M"});
  ASSERT_TRUE(Until({{17, 33, "Filter -  Press"}, {20, 33, " 500   -    3  "}})) << Rows();
  run_.tmux->SendKeys({"3"});
  EXPECT_TRUE(Until({kMainThrough500Hz, kMainMenuQuit})) << Rows();
  EXPECT_TRUE(run_.Running());
}

}  // namespace
}  // namespace pelmo::e2e
