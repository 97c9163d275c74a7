// The terminal handed back and taken again, as a user sees it in a real terminal: the program
// ended by a signal, stopped and brought back with fg, and around the command shell.

#include <signal.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/pane_support.h"
#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

const std::string kTransmitOn = "00 00 00 01 0F";
const std::string kTransmitOff = "00 00 00 00 0F";

// The rows of the main screen below the status area, which hold still.
std::vector<std::string> MenuRows(const std::vector<std::string>& screen) {
  std::vector<std::string> rows;
  for (int row = 8; row <= 25; ++row) rows.push_back(TextAt(screen, row, 1, 80));
  return rows;
}

bool MainScreen(const std::vector<std::string>& s) {
  return Shows(s, kMainMenuQuit) && TextAt(s, 3, 15, 9) == "14.195.00";
}

// pelmo against ft1000d-sim on a pseudo-terminal, which logs every frame it receives; the pane
// runs the command each test gives it, in pelmo's working directory.
class SimRadioTerminal : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    if (IsSkipped()) return;
    sim_ =
        std::make_unique<SimProcess>(Radio(), std::vector<std::string>{"--frame-log", FrameLog()});
    ASSERT_TRUE(sim_->Ready(10)) << "ft1000d-sim did not start: " << SimBinary();
  }

  std::string Radio() const { return (lines_.path() / "ft1000d").string(); }
  std::string FrameLog() const { return (lines_.path() / "frames.log").string(); }
  // pelmo's command line for sh, with `more` options after the usual ones.
  std::string PelmoCommand(const std::string& more = "") const {
    return ShellQuote(PelmoBinary().string()) + " --dir " +
           ShellQuote(run_.station.path().string()) + " --com1 " + ShellQuote(Radio()) + more;
  }
  // Whether the radio's frame log holds `frame` (within timeout_s).
  bool RadioHeard(const std::string& frame, double timeout_s = 10) const {
    return WaitUntil(
        [&] {
          const std::vector<std::string> frames = FrameLogFrames(FrameLog());
          return std::find(frames.begin(), frames.end(), frame) != frames.end();
        },
        timeout_s);
  }
  std::string LastTransmit() const { return LastTransmitFrame(FrameLogFrames(FrameLog())); }
  void StartPane(const std::string& command) {
    run_.tmux = std::make_unique<TmuxSession>("cd " + ShellQuote(run_.work.path().string()) +
                                              " && " + command);
  }
  // From the title screen to the main screen, showing the radio's frequency.
  void PassTheTitle() {
    ASSERT_TRUE(run_.WaitForTitle()) << "no title screen";
    run_.tmux->SendKeys({"Enter"});
    ASSERT_TRUE(run_.tmux->WaitFor(MainScreen, 15)) << "no main screen with a frequency";
  }
  // The one process the pane's shell runs: pelmo.
  int PelmoPid() const {
    int pid = -1;
    WaitUntil(
        [&] {
          const std::vector<int> children = run_.tmux->PaneChildren();
          pid = children.size() == 1 ? children[0] : -1;
          return pid > 0;
        },
        10);
    return pid;
  }
  std::string WorkFile(const std::string& name) const {
    return WaitForFile(run_.work.path() / name, 10).value_or("(" + name + " not written)");
  }

  PelmoRun run_{ConfigLine("1")};
  TempDir lines_;
  std::unique_ptr<SimProcess> sim_;
};

struct EndingCase {
  const char* name;
  int sig;  // 0: Ctrl+C typed in the terminal
  int exit_code;
  const char* message;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class EndingSignal : public SimRadioTerminal, public ::testing::WithParamInterface<EndingCase> {
 protected:
  // pelmo under sh (which, unlike bash, puts no modes back itself), transmitting, then ended by
  // the case's signal; true once it has ended and sh has noted the terminal's modes after it.
  bool TransmitThenEnd() {
    // sh itself survives a Ctrl+C (its trap), so that it can look at the terminal afterwards.
    StartPane("exec /bin/sh -c " + ShellQuote("trap : INT; stty -a >before; " + PelmoCommand() +
                                              "; echo $? >exit; stty -a >after; exec sleep 600"));
    PassTheTitle();
    if (HasFatalFailure()) return false;
    run_.tmux->SendKeys({"Enter"});
    const bool on_air = WaitUntil(
        [&] {
          const std::vector<std::string> frames = FrameLogFrames(FrameLog());
          return std::find(frames.begin(), frames.end(), kTransmitOn) != frames.end();
        },
        10);
    EXPECT_TRUE(on_air) << "Enter did not key the radio";
    if (GetParam().sig == 0) {
      run_.tmux->SendKeys({"C-c"});
    } else {
      const int pid = PelmoPid();
      EXPECT_GT(pid, 0) << "pelmo is not the one child of the pane's shell";
      if (pid > 0) kill(pid, GetParam().sig);
    }
    const std::optional<int> exit_code = run_.ExitCode(15);
    EXPECT_EQ(exit_code, GetParam().exit_code);
    return exit_code.has_value();
  }
};

TEST_P(EndingSignal, GivesTheTerminalBackAsItWas) {
  ASSERT_TRUE(TransmitThenEnd()) << "pelmo did not end";
  EXPECT_EQ(WorkFile("after"), WorkFile("before")) << "the terminal's modes changed";
  const std::optional<PaneModes> modes = PaneModesOf(*run_.tmux);
  ASSERT_TRUE(modes);
  EXPECT_FALSE(modes->alternate_screen);
  EXPECT_TRUE(modes->cursor_shown);
  EXPECT_TRUE(modes->autowrap);
  if (*GetParam().message != '\0') {
    EXPECT_TRUE(run_.tmux->WaitForText(GetParam().message, 5))
        << "no reason given below the screen";
  }
}

// The program unwinds on the signal, so the radio is unkeyed before the program ends.
TEST_P(EndingSignal, UnkeysTheRadioBeforeTheEnd) {
  ASSERT_TRUE(TransmitThenEnd()) << "pelmo did not end";
  EXPECT_TRUE(FrameFollows(FrameLogFrames(FrameLog()), kTransmitOn, kTransmitOff))
      << "no " << kTransmitOff << " after " << kTransmitOn;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignal,
    ::testing::Values(EndingCase{"CtrlC", 0, 130, "pelmo: stopped by SIGINT"},
                      EndingCase{"SIGTERM", SIGTERM, 143, "pelmo: stopped by SIGTERM"},
                      EndingCase{"SIGHUP", SIGHUP, 129, ""},
                      EndingCase{"SIGQUIT", SIGQUIT, 131, "pelmo: stopped by SIGQUIT"},
                      EndingCase{"SIGUSR1", SIGUSR1, 138, "pelmo: stopped by SIGUSR1"}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// In an interactive shell with job control: stopped from outside, pelmo leaves the shell a
// usable terminal; brought back with fg, it shows its whole screen and a key acts at once.
TEST_F(SimRadioTerminal, StoppedAndBroughtBackWithFgShowsTheWholeScreenAndTakesKeysAtOnce) {
  StartPane("PS1='$ ' exec /bin/sh -i");
  ASSERT_TRUE(run_.tmux->WaitForText("$ ", 10)) << "no shell prompt";
  run_.tmux->SendText("stty -a >before");
  run_.tmux->SendKeys({"Enter"});
  const std::string before = WorkFile("before");
  run_.tmux->SendText(PelmoCommand());
  run_.tmux->SendKeys({"Enter"});
  PassTheTitle();
  const std::vector<std::string> menu = MenuRows(run_.tmux->Screen());

  const int pid = PelmoPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(run_.tmux->WaitForText("Stopped", 10)) << "the shell did not see pelmo stop";
  run_.tmux->SendText("stty -a >stopped");
  run_.tmux->SendKeys({"Enter"});
  EXPECT_EQ(WorkFile("stopped"), before) << "the shell got the terminal in other modes";
  const std::optional<PaneModes> modes = PaneModesOf(*run_.tmux);
  ASSERT_TRUE(modes);
  EXPECT_FALSE(modes->alternate_screen);
  EXPECT_TRUE(modes->cursor_shown);

  run_.tmux->SendText("fg");
  run_.tmux->SendKeys({"Enter"});
  EXPECT_TRUE(run_.tmux->WaitFor(
      [&](const std::vector<std::string>& s) { return MainScreen(s) && MenuRows(s) == menu; }, 15))
      << "the screen did not come back whole";
  run_.tmux->SendKeys({"L"});
  EXPECT_TRUE(run_.tmux->WaitFor(
      [](const std::vector<std::string>& s) { return TextAt(s, 5, 40, 4) == "LOCK"; }, 10))
      << "L did not act at once; row 5: " << TextAt(run_.tmux->Screen(), 5, 1, 80);
}

// Stopped from outside while transmitting, pelmo puts the radio to receive before it stops (the
// radio is not left on the air while nobody runs it), and it stays so after fg, with the meter's
// receive labels.
TEST_F(SimRadioTerminal, StoppedWhileTransmittingTheRadioGoesToReceiveAndStaysSo) {
  StartPane("PS1='$ ' exec /bin/sh -i");
  ASSERT_TRUE(run_.tmux->WaitForText("$ ", 10)) << "no shell prompt";
  run_.tmux->SendText(PelmoCommand());
  run_.tmux->SendKeys({"Enter"});
  PassTheTitle();
  run_.tmux->SendKeys({"Enter"});
  ASSERT_TRUE(RadioHeard(kTransmitOn)) << "Enter did not key the radio";

  const int pid = PelmoPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(run_.tmux->WaitForText("Stopped", 10)) << "the shell did not see pelmo stop";
  EXPECT_EQ(LastTransmit(), kTransmitOff) << "stopped with the radio on the air";

  run_.tmux->SendText("fg");
  run_.tmux->SendKeys({"Enter"});
  EXPECT_TRUE(run_.tmux->WaitFor(
      [](const std::vector<std::string>& s) {
        return MainScreen(s) && TextAt(s, 3, 54, 11) == "S-Meter = S" &&
               TextAt(s, 7, 55, 21) == std::string(21, ' ');
      },
      15))
      << "no receive labels after fg:\n"
      << ::testing::PrintToString(run_.tmux->Screen());
  EXPECT_EQ(LastTransmit(), kTransmitOff) << "keyed again after fg";
}

// The radio keyed elsewhere than on the main screen, then pelmo ended by a signal: the radio is
// unkeyed on the way out all the same.
enum class KeyedIn { kScansWaitScreen, kMemoryMenuBySharing };

struct ElsewhereCase {
  const char* name;
  KeyedIn keyed_in;
  int sig;  // 0: Ctrl+C typed in the terminal
  int exit_code;
};

void PrintTo(const ElsewhereCase& c, std::ostream* out) { *out << c.name; }

class KeyedElsewhereThenEnded : public SimRadioTerminal,
                                public ::testing::WithParamInterface<ElsewhereCase> {
 protected:
  void KeyOnTheScansWaitScreen() {
    for (const KeyStep& step : IntoARunningScan()) {
      run_.tmux->SendKeys({step.key});
      if (!step.then_shown.empty()) {
        ASSERT_TRUE(run_.tmux->WaitForText(step.then_shown, 15)) << "no " << step.then_shown;
      }
    }
    ASSERT_TRUE(WaitUntil(
        [&] {
          const std::vector<std::string> frames = FrameLogFrames(FrameLog());
          return std::count_if(frames.begin(), frames.end(),
                               [](const std::string& f) { return f.ends_with(" 0A"); }) > 3;
        },
        15))
        << "the scan does not step";
    run_.tmux->SendKeys({"Space"});
    ASSERT_TRUE(run_.tmux->WaitForText(kScanWaitLine, 15)) << "no wait screen";
    run_.tmux->SendKeys({"Enter"});
  }
  void KeyBySharingInTheMemoryMenu(int port) {
    run_.tmux->SendKeys({"m"});
    ASSERT_TRUE(run_.tmux->WaitForText(" S  - Save Contents of ALL Radio Mem to File", 15));
    // The program stays connected: one that leaves takes its carrier with it.
    sharer_ = std::make_unique<ShareClient>(port);
    EXPECT_EQ(sharer_->Ask("T 1"), "RPRT 0");
  }
  std::unique_ptr<ShareClient> sharer_;
};

TEST_P(KeyedElsewhereThenEnded, UnkeysTheRadioOnTheWayOut) {
  const ElsewhereCase& c = GetParam();
  const int port = FreeLocalPort();
  const std::string share =
      c.keyed_in == KeyedIn::kMemoryMenuBySharing ? " --share " + std::to_string(port) : "";
  StartPane("exec /bin/sh -c " +
            ShellQuote("trap : INT; " + PelmoCommand(share) + "; echo $? >exit; exec sleep 600"));
  PassTheTitle();
  if (c.keyed_in == KeyedIn::kScansWaitScreen) {
    ASSERT_NO_FATAL_FAILURE(KeyOnTheScansWaitScreen());
  } else {
    ASSERT_NO_FATAL_FAILURE(KeyBySharingInTheMemoryMenu(port));
  }
  ASSERT_TRUE(RadioHeard(kTransmitOn)) << "not keyed";
  if (c.sig == 0) {
    run_.tmux->SendKeys({"C-c"});
  } else {
    const int pid = PelmoPid();
    ASSERT_GT(pid, 0);
    kill(pid, c.sig);
  }
  EXPECT_EQ(run_.ExitCode(15), c.exit_code);
  EXPECT_EQ(LastTransmit(), kTransmitOff) << "left on the air";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, KeyedElsewhereThenEnded,
    ::testing::Values(
        ElsewhereCase{"ScansWaitScreen_SIGTERM", KeyedIn::kScansWaitScreen, SIGTERM, 143},
        ElsewhereCase{"ScansWaitScreen_SIGHUP", KeyedIn::kScansWaitScreen, SIGHUP, 129},
        ElsewhereCase{"ScansWaitScreen_CtrlC", KeyedIn::kScansWaitScreen, 0, 130},
        ElsewhereCase{"SharingInTheMemoryMenu_SIGTERM", KeyedIn::kMemoryMenuBySharing, SIGTERM,
                      143},
        ElsewhereCase{"SharingInTheMemoryMenu_SIGHUP", KeyedIn::kMemoryMenuBySharing, SIGHUP, 129},
        ElsewhereCase{"SharingInTheMemoryMenu_CtrlC", KeyedIn::kMemoryMenuBySharing, 0, 130}),
    [](const ::testing::TestParamInfo<ElsewhereCase>& info) {
      return std::string(info.param.name);
    });

// X: the shell's prompt starts on the line below the header, typed text echoes as usual, and
// exit brings the main screen back whole.
TEST_F(SimRadioTerminal, CommandShellStartsBelowItsHeaderAndExitBringsTheScreenBack) {
  StartPane("SHELL=/bin/sh PS1='$ ' " + PelmoCommand() + "; exec sleep 600");
  PassTheTitle();
  const std::vector<std::string> menu = MenuRows(run_.tmux->Screen());
  run_.tmux->SendKeys({"x"});
  const std::vector<PlacedText> header = {
      {1, 17, "----------      Shell to DOS      ----------- "},
      {2, 17, "*****    Type EXIT to Return to Menu    ***** "},
  };
  ASSERT_TRUE(run_.tmux->WaitFor(
      [](const std::vector<std::string>& s) { return TextAt(s, 3, 1, 2) == "$ "; }, 10))
      << "no prompt on row 3:\n"
      << ::testing::PrintToString(run_.tmux->Screen());
  ExpectScreenRows(run_.tmux->Screen(), header, 1, 2);

  run_.tmux->SendText("echo hello");
  run_.tmux->SendKeys({"Enter"});
  EXPECT_TRUE(run_.tmux->WaitFor(
      [](const std::vector<std::string>& s) {
        return TextAt(s, 3, 1, 13) == "$ echo hello " && TextAt(s, 4, 1, 6) == "hello " &&
               TextAt(s, 5, 1, 2) == "$ ";
      },
      10))
      << ::testing::PrintToString(run_.tmux->Screen());
  ExpectScreenRows(run_.tmux->Screen(), header, 1, 2);

  run_.tmux->SendText("exit");
  run_.tmux->SendKeys({"Enter"});
  EXPECT_TRUE(run_.tmux->WaitFor(
      [&](const std::vector<std::string>& s) { return MainScreen(s) && MenuRows(s) == menu; }, 15))
      << "the main screen did not come back whole";
}

// Headless, keys from standard input: ended by a signal, the program still unwinds and prints
// its final screen and the reason.
TEST_F(TerminalTest, HeadlessProgramEndsCleanlyOnAnEndingSignal) {
  PelmoRun run(ConfigLine("1"));
  run.tmux = std::make_unique<TmuxSession>(
      "cd " + ShellQuote(run.work.path().string()) + " && " + ShellQuote(PelmoBinary().string()) +
      " --dir " + ShellQuote(run.station.path().string()) +
      " --sim --ui headless </dev/null >out; echo $? >exit; exec sleep 600");
  int pid = -1;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::vector<int> children = run.tmux->PaneChildren();
        pid = children.size() == 1 ? children[0] : -1;
        return pid > 0 && CatchesSignal(pid, SIGTERM);
      },
      15))
      << "pelmo did not start catching SIGTERM";
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(run.ExitCode(15), 143);
  const std::string out = run.work.Read("out").value_or("");
  EXPECT_NE(out.find(kTitleScreen[0].text), std::string::npos) << out;
  EXPECT_NE(out.find("pelmo: stopped by SIGTERM"), std::string::npos) << out;
}

}  // namespace
}  // namespace pelmo::e2e
