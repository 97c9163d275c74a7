// Hamlib's rigctl, through its network client (model 2), shares the radio with pelmo running on
// the simulated radio: its answers are the radio's (frequency, mode, PTT, split), and pelmo's
// screen shows its changes.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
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

// A program that asks for the frequency ten times a second (as fldigi and WSJT-X poll) while the
// operator presses PgUp: each press sends a hundred 10 Hz steps, 1.15 s of line time on the
// simulated radio, the poll behind them waits as long for its reply, and presses made meanwhile
// queue up behind it. Every answer must come within the quarter second such programs wait before
// they give up on the radio. A machine under load may hold up one answer; each press whose steps
// hold up the answers is a late answer of its own, so more than one is the fault.
TEST_F(ShareE2eTest, AFrequencyAskedTenTimesASecondIsAnsweredWhileStepsGoOut) {
  using Clock = std::chrono::steady_clock;
  using Milliseconds = std::chrono::duration<double, std::milli>;
  constexpr Milliseconds kAnswerLimit{250};
  constexpr auto kAskEvery = std::chrono::milliseconds(100);
  constexpr auto kAskingFor = std::chrono::seconds(8);
  // When PgUp is pressed, from the start of the asking: two presses on their own, then three
  // that queue up (3.45 s of steps behind one another).
  const std::vector<std::chrono::milliseconds> press_at = {
      std::chrono::milliseconds(400), std::chrono::milliseconds(2000),
      std::chrono::milliseconds(3600), std::chrono::milliseconds(3800),
      std::chrono::milliseconds(4000)};
  ShareClient client(std::stoi(port_));
  ASSERT_EQ(client.Ask("f"), "14195000");

  const auto start = Clock::now();
  std::thread presses([&] {
    for (const auto at : press_at) {
      std::this_thread::sleep_until(start + at);
      run_.tmux->SendKeys({"PPage"});
    }
  });
  std::vector<double> answer_ms;
  Strings answers;
  while (Clock::now() < start + kAskingFor) {
    const auto asked = Clock::now();
    answers.push_back(client.Ask("f", 10));
    answer_ms.push_back(Milliseconds(Clock::now() - asked).count());
    std::this_thread::sleep_until(asked + kAskEvery);
  }
  presses.join();

  const auto late = std::count_if(answer_ms.begin(), answer_ms.end(),
                                  [&](double ms) { return ms > kAnswerLimit.count(); });
  const double worst_ms = *std::max_element(answer_ms.begin(), answer_ms.end());
  RecordProperty("worst_answer_ms", std::to_string(worst_ms));
  std::printf("worst of %zu answers while stepping: %.1f ms; %td over %.0f ms\n", answer_ms.size(),
              worst_ms, late, kAnswerLimit.count());
  EXPECT_LE(late, 1) << "worst answer " << worst_ms << " ms";
  for (const std::string& answer : answers) {
    EXPECT_TRUE(answer.size() == 8 && answer.starts_with("14")) << answer;
  }

  // The steps all went out, and the polls bring them to the client as to the screen.
  EXPECT_TRUE(RowShows(3, 15, "14.200.00")) << TextAt(run_.tmux->Screen(), 3, 1, 80);
  EXPECT_EQ(client.Ask("f"), "14200000");
}

}  // namespace
}  // namespace pelmo::e2e
