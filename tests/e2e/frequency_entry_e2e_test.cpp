// The F key typed as a user would, against the built-in simulated radio: the new frequency shows
// in the status area once the radio has taken it.

#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

const PlacedText kVfoQuestion = {18, 20, " Set Freq on Main or Sub VFO ( M or S )"};
const PlacedText kMainEntryLine = {18, 1, "Enter Main VFO Freq in the Format ##.###.## "};
const PlacedText kTypedFrequency = {20, 34, ">14.250.00"};

std::string MainFrequency(const std::vector<std::string>& s) { return TextAt(s, 3, 15, 9); }

using FrequencyEntryOnSim = TerminalTest;

TEST_F(FrequencyEntryOnSim, TheTypedFrequencyShowsOnTheMainScreenAtTheNextPoll) {
  PelmoRun run(ConfigLine("1"));
  run.Start({"--sim"});
  ASSERT_TRUE(run.WaitForTitle());
  run.tmux->SendKeys({"Enter"});
  // The simulator starts on 14.195.00.
  ASSERT_TRUE(run.tmux->WaitFor(
      [](const std::vector<std::string>& s) {
        return Shows(s, kMainMenuQuit) && MainFrequency(s) == "14.195.00";
      },
      15))
      << "row 3: " << TextAt(run.tmux->Screen(), 3, 1, 80);

  run.tmux->SendKeys({"f"});
  ASSERT_TRUE(run.tmux->WaitFor([](const auto& s) { return Shows(s, kVfoQuestion); }, 15));
  run.tmux->SendKeys({"m"});
  ASSERT_TRUE(run.tmux->WaitFor([](const auto& s) { return Shows(s, kMainEntryLine); }, 15));
  EXPECT_FALSE(run.tmux->BellRang()) << "F or M beeped";
  // The dots are the program's own: typed, they only beep, and the digits still land.
  run.tmux->SendText("14.250.00");
  ASSERT_TRUE(run.tmux->WaitFor([](const auto& s) { return Shows(s, kTypedFrequency); }, 15))
      << "row 20: " << TextAt(run.tmux->Screen(), 20, 1, 80);
  EXPECT_TRUE(run.tmux->BellRang()) << "a typed dot did not beep";
  EXPECT_EQ(MainFrequency(run.tmux->Screen()), "14.195.00") << "sent before Enter";

  run.tmux->SendKeys({"Enter"});
  EXPECT_TRUE(run.tmux->WaitFor(
      [](const auto& s) { return MainFrequency(s) == "14.250.00" && Shows(s, kMainMenuQuit); }, 15))
      << "row 3: " << TextAt(run.tmux->Screen(), 3, 1, 80);
  EXPECT_TRUE(run.Running());
}

}  // namespace
}  // namespace pelmo::e2e
