// The program's start as a user sees it: the title screen, the keys on it, the identification of
// the radio on a pseudo-terminal and the link error screen, in an 80x25 terminal.

#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

const FrameBytes kIdentify = {0, 0, 0, 0, 0xFA};
const FrameBytes kMainLoopStart = {0, 0, 0, 0, 0xE8};

std::vector<std::string> Hex(const std::vector<FrameBytes>& frames) {
  std::vector<std::string> texts;
  for (const FrameBytes& f : frames) texts.push_back(FrameHex(f));
  return texts;
}

// The final screen as it stays in the terminal after the end: printed again from the pane's
// first line, with the message below it, and nothing scrolled away, so every line is still in
// view at its row.
void ExpectLinkErrorScreenLeft(const PelmoRun& run) {
  // The terminal may show the last bytes a moment after the program has gone.
  run.tmux->WaitFor([](const auto& screen) { return Shows(screen, kLinkErrorScreen.back()); }, 5);
  ExpectScreenRows(run.tmux->Screen(), kLinkErrorScreen, 1, 18);
}

using PelmoStartup = TerminalTest;

TEST_F(PelmoStartup, TitleScreenIgnoresWrongKeysAndSOpensSetUp) {
  RecordingRadio radio;
  PelmoRun run(ConfigLine("1"));
  run.Start({"--com1", radio.path()});
  ASSERT_TRUE(run.WaitForTitle()) << "no title screen";
  ExpectScreenRows(run.tmux->Screen(), kTitleScreen);

  // An extended key does nothing and a wrong key only beeps (with no sound device, on the
  // terminal's bell): the title stays, nothing is sent, the program still waits. Then s (lower
  // case) opens the set-up.
  const std::vector<std::string> title = run.tmux->Screen();
  run.tmux->SendKeys({"Up", "IC", "Home", "F1"});
  EXPECT_FALSE(run.tmux->WaitFor([&](const auto& screen) { return screen != title; }, 1.0));
  EXPECT_FALSE(run.tmux->BellRang()) << "an extended key beeped";
  run.tmux->SendKeys({"x", "7"});
  EXPECT_FALSE(run.tmux->WaitFor([&](const auto& screen) { return screen != title; }, 1.0));
  EXPECT_TRUE(run.tmux->BellRang()) << "a wrong key did not beep";
  EXPECT_TRUE(run.Running());
  EXPECT_TRUE(radio.Frames().empty());
  EXPECT_FALSE(radio.WasOpened());

  run.tmux->SendKeys({"s"});
  EXPECT_TRUE(run.tmux->WaitFor(
      [](const std::vector<std::string>& screen) {
        bool set_up = false;
        for (const std::string& line : screen) set_up |= line.find("Set-Up") != std::string::npos;
        return set_up && !Shows(screen, kTitleScreen[0]);
      },
      5))
      << "s did not open the set-up";
  EXPECT_FALSE(radio.WasOpened());
}

TEST_F(PelmoStartup, AcceptedRadioGetsTheStartCommandNext) {
  RecordingRadio radio;  // answers 0xFA with bytes 4 and 5 = 0x10, 0x00
  PelmoRun run(ConfigLine("1"));
  run.Start({"--com1", radio.path()});
  ASSERT_TRUE(run.WaitForTitle());
  run.tmux->SendKeys({"Enter"});
  ASSERT_TRUE(radio.WaitForFrames(2, 10))
      << "frames: " << ::testing::PrintToString(Hex(radio.Frames()));
  const std::vector<FrameBytes> frames = radio.Frames();
  EXPECT_EQ(FrameHex(frames[0]), FrameHex(kIdentify));
  EXPECT_EQ(FrameHex(frames[1]), FrameHex(kMainLoopStart));
  EXPECT_TRUE(run.Running());
  // Only whole frames: nothing like a carriage return or line feed follows a frame.
  EXPECT_EQ(radio.StrayBytes(), 0u);
}

// Identification replies whose bytes 4 and 5 are not 0x10, 0x00.
struct RefusedCase {
  const char* name;
  uint8_t byte4;
  uint8_t byte5;
};

// Names the case, not its bytes, in test listings.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class PelmoRefusedRadio : public TerminalTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PelmoRefusedRadio, EndsOnTheLinkErrorScreenAndLeavesAUsableTerminal) {
  RadioScript script;
  script.flags_reply = {0x55, 0xAA, 0x00, GetParam().byte4, GetParam().byte5};
  RecordingRadio radio(script);
  PelmoRun run(ConfigLine("1"));
  run.Start({"--com1", radio.path()}, /*shell_after=*/true);
  ASSERT_TRUE(run.WaitForTitle());
  run.tmux->SendKeys({"Enter"});
  const std::optional<int> exit_code = run.ExitCode(10);
  ASSERT_TRUE(exit_code) << "the program did not end";
  EXPECT_NE(*exit_code, 0);
  ExpectLinkErrorScreenLeft(run);
  EXPECT_EQ(Hex(radio.Frames()), Hex({kIdentify})) << "something was sent after the refusal";
  EXPECT_EQ(radio.StrayBytes(), 0u);

  // The terminal is the shell's again: typed text echoes and Enter ends the line.
  ASSERT_TRUE(run.tmux->WaitForText("$ ", 5)) << "no shell prompt";
  run.tmux->SendText("echo ok-$((40+2))");
  run.tmux->SendKeys({"Enter"});
  EXPECT_TRUE(run.tmux->WaitForText("$ echo ok-$((40+2))", 5));
  EXPECT_TRUE(run.tmux->WaitFor(
      [](const std::vector<std::string>& screen) {
        for (const std::string& line : screen) {
          if (line.rfind("ok-42 ", 0) == 0) return true;
        }
        return false;
      },
      5));
  // The end of the error screen is still on the screen above the prompt.
  EXPECT_TRUE(run.tmux->WaitForText(kLinkErrorScreen.back().text, 1));
}

INSTANTIATE_TEST_SUITE_P(Replies, PelmoRefusedRadio,
                         ::testing::Values(RefusedCase{"WrongByte5", 0x10, 0x01},
                                           RefusedCase{"WrongByte4", 0x11, 0x00}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                           return std::string(info.param.name);
                         });

// Ended from outside, the program gives the terminal back with its last screen still readable.
TEST_F(PelmoStartup, TerminationSignalRestoresTheTerminal) {
  RecordingRadio radio;
  PelmoRun run(ConfigLine("1"));
  run.Start({"--com1", radio.path()}, /*shell_after=*/true);
  ASSERT_TRUE(run.WaitForTitle());
  const std::vector<int> children = run.tmux->PaneChildren();
  ASSERT_EQ(children.size(), 1u) << "pelmo is not the one child of the pane's shell";
  ASSERT_EQ(kill(children[0], SIGTERM), 0);
  const std::optional<int> exit_code = run.ExitCode(10);
  ASSERT_TRUE(exit_code) << "the program did not end";
  EXPECT_EQ(*exit_code, 128 + SIGTERM);
  ExpectScreenRows(run.tmux->History(), kTitleScreen, 1, 20);
  ASSERT_TRUE(run.tmux->WaitForText("$ ", 5)) << "no shell prompt";
  run.tmux->SendText("echo ok-$((40+2))");
  run.tmux->SendKeys({"Enter"});
  EXPECT_TRUE(run.tmux->WaitForText("$ echo ok-$((40+2))", 5));
}

TEST_F(PelmoStartup, ComPortTwoOpensTheSecondPort) {
  RecordingRadio com1;
  RecordingRadio com2;
  PelmoRun run(ConfigLine("2"));
  run.Start({"--com1", com1.path(), "--com2", com2.path()});
  ASSERT_TRUE(run.WaitForTitle());
  run.tmux->SendKeys({"Enter"});
  ASSERT_TRUE(com2.WaitForFrames(2, 10));
  EXPECT_EQ(FrameHex(com2.Frames()[0]), FrameHex(kIdentify));
  EXPECT_EQ(FrameHex(com2.Frames()[1]), FrameHex(kMainLoopStart));
  EXPECT_FALSE(com1.WasOpened());
  EXPECT_TRUE(com1.Frames().empty());
}

TEST_F(PelmoStartup, ComPortThreeShowsTheLinkErrorScreenWithoutOpeningAPort) {
  RecordingRadio com1;
  RecordingRadio com2;
  PelmoRun run(ConfigLine("3"));
  run.Start({"--com1", com1.path(), "--com2", com2.path()});
  ASSERT_TRUE(run.WaitForTitle());
  run.tmux->SendKeys({"Enter"});
  const std::optional<int> exit_code = run.ExitCode(10);
  ASSERT_TRUE(exit_code) << "the program did not end";
  EXPECT_NE(*exit_code, 0);
  ExpectLinkErrorScreenLeft(run);
  EXPECT_FALSE(com1.WasOpened());
  EXPECT_FALSE(com2.WasOpened());
}

TEST_F(PelmoStartup, SilentRadioIsAskedOnceMoreThenEndsOnTheLinkErrorScreen) {
  RadioScript script;
  script.answers = false;
  RecordingRadio radio(script);
  PelmoRun run(ConfigLine("1"));
  run.Start({"--com1", radio.path()});
  ASSERT_TRUE(run.WaitForTitle());
  run.tmux->SendKeys({"Enter"});
  ASSERT_TRUE(radio.WaitForFrames(1, 10));
  const auto asked = std::chrono::steady_clock::now();
  const std::optional<int> exit_code = run.ExitCode(10);
  ASSERT_TRUE(exit_code) << "the program did not end";
  const double waited_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  // Two deadlines of about half a second and a short drain between them; the bound leaves room
  // for a loaded machine and the sanitizers.
  EXPECT_LT(waited_s, 3.0);
  EXPECT_NE(*exit_code, 0);
  ExpectLinkErrorScreenLeft(run);
  EXPECT_EQ(Hex(radio.Frames()), Hex({kIdentify, kIdentify}));
}

// The causes a user meets first, on the final screen itself: below the check-list, from row 20
// on, wrapped at the blanks, before the same words follow as the message below the screen.
TEST_F(PelmoStartup, TheLinkErrorScreenNamesTheCauseBelowItsCheckList) {
  struct Case {
    const char* name;
    std::string config;  // empty: no VOLK.CFG
    std::vector<std::string> options;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"no VOLK.CFG",
       "",
       {"--sim"},
       {"Cause: the station directory ", " holds no VOLK.CFG; press S", "on the title screen to",
        " write one"}},
      {"a port that does not exist",
       ConfigLine("1"),
       {"--com1", "/dev/pelmo-no-such-port"},
       {"Cause: error 68: COM1 cannot be opened: there is no /dev/pelmo-no-such-port;",
        "ls /dev/serial/by-id"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PelmoRun run(c.config);
    run.Start(c.options);
    ASSERT_TRUE(run.WaitForTitle());
    run.tmux->SendKeys({"Enter"});
    const std::optional<int> exit_code = run.ExitCode(10);
    ASSERT_TRUE(exit_code) << "the program did not end";
    EXPECT_NE(*exit_code, 0);
    ExpectLinkErrorScreenLeft(run);
    const std::vector<std::string> screen = run.tmux->Screen();
    std::string cause;
    for (size_t row = 19; row < 25 && row < screen.size(); ++row) cause += screen[row] + "\n";
    size_t at = 0;
    for (const std::string& text : c.shown) {
      const size_t found = cause.find(text, at);
      EXPECT_NE(found, std::string::npos) << "\"" << text << "\" not in:\n" << cause;
      if (found != std::string::npos) at = found + text.size();
    }
    EXPECT_EQ(cause.rfind(" Cause: ", 0), 0u) << cause;
  }
}

}  // namespace
}  // namespace pelmo::e2e
