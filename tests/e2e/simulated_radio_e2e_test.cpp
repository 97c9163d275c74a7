// The live main screen against the built-in simulated radio, driven as a user would.

#include <regex>

#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

using PelmoOnSim = SimMainScreenTest;

// Cells 65 to 72 of row 1, just wide enough for HH:MM:SS.
std::string TimeOfDay(const std::vector<std::string>& s) { return TextAt(s, 1, 65, 8); }
// Joins the three readings into one string, so a change in any of rows 3 to 5 makes two screens
// differ and the test needn't know which reading moves.
std::string MeterTexts(const std::vector<std::string>& s) {
  return TextAt(s, 3, 66, 9) + "|" + TextAt(s, 4, 66, 9) + "|" + TextAt(s, 5, 66, 9);
}

TEST_F(PelmoOnSim, StatusAreaFollowsTheRadio) {
  // Both waits below compare with this one snapshot, so a meter that moved while the clock was
  // being watched still counts.
  const std::vector<std::string> first = run_.tmux->Screen();
  // regex_match has to consume all eight cells, so a blank or shifted clock fails.
  EXPECT_TRUE(std::regex_match(TimeOfDay(first), std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
      << TimeOfDay(first);
  EXPECT_TRUE(Until([&](const auto& s) { return TimeOfDay(s) != TimeOfDay(first); }, 5))
      << "the time stands still";
  EXPECT_TRUE(Until([&](const auto& s) { return MeterTexts(s) != MeterTexts(first); }, 15))
      << "the meter stands still at " << MeterTexts(first);
  EXPECT_TRUE(run_.Running());
}

TEST_F(PelmoOnSim, TShowsTune) {
  run_.tmux->SendKeys({"t"});
  ASSERT_TRUE(run_.tmux->WaitForText("Press Any Key When Tuner is Done", 10));
  // Sent only after the prompt is seen; here Space stands for the "any key".
  run_.tmux->SendKeys({"Space"});
  EXPECT_TRUE(Until([](const auto& s) { return TextAt(s, 7, 31, 4) == "TUNE"; }))
      << "row 7: " << TextAt(run_.tmux->Screen(), 7, 1, 80);
}

TEST_F(PelmoOnSim, LShowsLockAndLAgainClearsIt) {
  run_.tmux->SendKeys({"L"});
  // Fatal on failure: if LOCK never appeared, the blank cells awaited below would prove nothing.
  ASSERT_TRUE(Until([](const auto& s) { return TextAt(s, 5, 40, 4) == "LOCK"; }))
      << "row 5: " << TextAt(run_.tmux->Screen(), 5, 1, 80);
  // Lower case this time, so the pair of keys covers both cases.
  run_.tmux->SendKeys({"l"});
  EXPECT_TRUE(Until([](const auto& s) { return TextAt(s, 5, 40, 4) == "    "; }));
}

TEST_F(PelmoOnSim, EnterShowsTheTransmitBannerAndRelabelsTheMeter) {
  run_.tmux->SendKeys({"Enter"});
  // Banner and meter label must both be right in the same screen, not one after the other.
  EXPECT_TRUE(Until([](const auto& s) {
    return TextAt(s, 7, 55, 23) == " TX-< ON THE AIR >-TX  " &&
           TextAt(s, 3, 54, 11) == "Pwr Out = W";
  })) << "row 7: "
      << TextAt(run_.tmux->Screen(), 7, 1, 80);
  run_.tmux->SendKeys({"Enter"});
  EXPECT_TRUE(Until([](const auto& s) {
    // One cell more than the 23 matched above, so columns 55 to 78 must be blank and no tail of
    // the banner may remain.
    return TextAt(s, 7, 55, 24) == std::string(24, ' ') && TextAt(s, 3, 54, 11) == "S-Meter = S";
  }));
}

using PelmoOverSerialPort = TerminalTest;

// The same radio as a program of its own on a pseudo-terminal: pelmo reaches it through a real
// termios port, as it would reach the radio's CAT interface.
TEST_F(PelmoOverSerialPort, ReachesTheStandAloneSimulator) {
  // Declared first and so destroyed last: run goes before sim, and the directory holding the
  // radio's path outlives both.
  TempDir lines;
  const std::filesystem::path radio_path = lines.path() / "ft1000d";
  SimProcess sim(radio_path);
  ASSERT_TRUE(sim.Ready(10)) << "ft1000d-sim did not start: " << SimBinary();
  PelmoRun run(ConfigLine("1"));
  run.Start({"--com1", radio_path.string()});
  ASSERT_TRUE(run.WaitForTitle());
  run.tmux->SendKeys({"Enter"});
  // The simulator starts on 14.195.00 USB.
  EXPECT_TRUE(run.tmux->WaitFor(
      [](const std::vector<std::string>& s) {
        // The padding blanks belong to the match: they rule out leftovers of a longer mode text.
        return TextAt(s, 3, 15, 9) == "14.195.00" && TextAt(s, 3, 33, 5) == "USB  ";
      },
      15))
      << "row 3: " << TextAt(run.tmux->Screen(), 3, 1, 80);
  EXPECT_TRUE(run.Running());
}

}  // namespace
}  // namespace pelmo::e2e
