// A terminal made smaller than 80x25 while the program runs: a notice hides the screen, and keys
// typed meanwhile act only once the screen shows again.

#include <string>
#include <vector>

#include "tests/e2e/pane_support.h"
#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

// All rows of the screen as one text, blanks between them run together.
std::string Joined(const std::vector<std::string>& screen) {
  std::string text;
  for (const std::string& line : screen) {
    const size_t end = line.find_last_not_of(' ');
    if (end == std::string::npos) continue;
    text += (text.empty() ? "" : " ") + line.substr(0, end + 1);
  }
  return text;
}

using SmallTerminal = TerminalTest;

TEST_F(SmallTerminal, NoticeHidesTheScreenAndEnterWaitsUntilItIsLargeEnough) {
  RecordingRadio radio;
  PelmoRun run(ConfigLine("1"));
  run.Start({"--com1", radio.path()});
  ASSERT_TRUE(run.WaitForTitle()) << "no title screen";

  ResizePane(*run.tmux, 70, 20);
  ASSERT_TRUE(run.tmux->WaitFor(
      [](const std::vector<std::string>& s) {
        return Joined(s).find("this one has 70 columns and 20 rows") != std::string::npos;
      },
      10))
      << ::testing::PrintToString(run.tmux->Screen());
  const std::vector<std::string> notice = run.tmux->Screen();
  EXPECT_FALSE(Shows(notice, kTitleScreen[2])) << "the title still shows";

  // Enter on the hidden title screen does nothing yet: no radio is opened, the notice stays.
  run.tmux->SendKeys({"Enter"});
  EXPECT_FALSE(run.tmux->WaitFor([&](const auto& s) { return s != notice; }, 1.5));
  EXPECT_FALSE(radio.WasOpened()) << "Enter acted while the screen was hidden";

  // Large enough again: the title shows, and the held Enter goes on from it.
  ResizePane(*run.tmux, 80, 25);
  ASSERT_TRUE(radio.WaitForFrames(2, 10)) << "the held Enter never acted";
  EXPECT_EQ(FrameHex(radio.Frames()[0]), "00 00 00 00 FA");
  EXPECT_EQ(FrameHex(radio.Frames()[1]), "00 00 00 00 E8");
  EXPECT_TRUE(run.tmux->WaitFor(
      [](const std::vector<std::string>& s) { return TextAt(s, 3, 15, 9) == "14.250.00"; }, 10))
      << "no main screen: " << ::testing::PrintToString(run.tmux->Screen());
}

}  // namespace
}  // namespace pelmo::e2e
