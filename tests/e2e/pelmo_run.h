#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace pelmo::e2e {

// One text the program writes at a fixed place.
struct PlacedText {
  int row;
  int col;
  std::string text;
};

// The link error screen, as the user must find it.
inline const std::vector<PlacedText> kLinkErrorScreen = {
    {3, 5, " *** COMM ERROR ***  Please Check One or More of The Following:"},
    {7, 2, "RF getting into the serial cable (if TX was just on before error)"},
    {9, 2, "Invalid Com Port selected ( Run Set-Up )  or"},
    {11, 2, "Radio or CAT interface not on / serial cable not connected / bad connections"},
    {13, 2, "This radio is not a FT-1000  or"},
    {14, 2, "You may not have Version 6 or later firmware in your FT-1000"},
    {15, 2, "( see radio manual on power-up options to check version )"},
    {17, 2, "The rs232c/ttl interface may be directional (can't send back data from radio)"},
    {18, 2, "( see manual for your interface )"},
};

// The main menu's last row, the sign that the main loop runs.
inline const PlacedText kMainMenuQuit = {20, 1, "        Q    - Quit Program"};

inline const std::vector<PlacedText> kTitleScreen = {
    {8, 23, " PELMO - C.A.T.  System Control v1.0b"},
    {11, 31, " Yeasu FT - 1000/&D "},
    {20, 17, " Press   S   to Set-Up   or   Enter  to Continue "},
};

// The rows of a screen holding exactly `texts` and blanks elsewhere, from row `first` to `last`.
inline void ExpectScreenRows(const std::vector<std::string>& lines,
                             const std::vector<PlacedText>& texts, int first = 1, int last = 25) {
  for (int row = first; row <= last; ++row) {
    std::string expected(80, ' ');
    for (const PlacedText& t : texts) {
      if (t.row == row) expected.replace(static_cast<size_t>(t.col - 1), t.text.size(), t.text);
    }
    EXPECT_EQ(TextAt(lines, row, 1, 80), expected) << "row " << row;
  }
}

inline bool Shows(const std::vector<std::string>& lines, const PlacedText& t) {
  return TextAt(lines, t.row, t.col, t.text.size()) == t.text;
}

// pelmo started in an 80x25 tmux pane on a fresh station directory. When pelmo ends, its exit
// code goes to a file; the pane then idles, or runs an interactive shell with the prompt "$ ".
class PelmoRun {
 public:
  explicit PelmoRun(const std::string& config_line) {
    if (!config_line.empty()) station.Write("VOLK.CFG", config_line);
  }

  void Start(const std::vector<std::string>& options, bool shell_after = false) {
    std::string command =
        ShellQuote(PelmoBinary().string()) + " --dir " + ShellQuote(station.path().string());
    for (const std::string& option : options) command += " " + ShellQuote(option);
    command += "; echo $? >" + ShellQuote(ExitFile());
    command += shell_after ? "; PS1='$ ' exec sh -i" : "; exec sleep 600";
    tmux =
        std::make_unique<TmuxSession>("cd " + ShellQuote(work.path().string()) + " && " + command);
  }

  bool WaitForTitle() const {
    return tmux->WaitFor(
        [](const std::vector<std::string>& s) { return Shows(s, kTitleScreen[2]); }, 15);
  }

  // The exit code once pelmo has ended, or nullopt when it still runs after timeout_s.
  std::optional<int> ExitCode(double timeout_s) const {
    const std::optional<std::string> text = WaitForFile(ExitFile(), timeout_s);
    if (!text) return std::nullopt;
    return std::stoi(*text);
  }
  bool Running() const { return !work.Read("exit"); }

  std::string ExitFile() const { return (work.path() / "exit").string(); }

  TempDir station;
  TempDir work;
  std::unique_ptr<TmuxSession> tmux;
};

// Tests that drive pelmo in a terminal; skipped where tmux is missing.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) {
      GTEST_SKIP() << "tmux is not installed: the terminal tests need it (apt-get install tmux)";
    }
  }
};

// pelmo on the built-in simulated radio (COM1 configured), past the title screen with the main
// screen up and a frequency on it.
class SimMainScreenTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    if (IsSkipped()) return;
    run_.Start({"--sim"});
    ASSERT_TRUE(run_.WaitForTitle());
    run_.tmux->SendKeys({"Enter"});
    ASSERT_TRUE(Until(
        [](const std::vector<std::string>& s) {
          return Shows(s, kMainMenuQuit) && TextAt(s, 3, 17, 1) == "." &&
                 TextAt(s, 3, 21, 1) == ".";
        },
        15))
        << "no main screen with a frequency";
  }

  // Waits until `done` holds on the screen.
  bool Until(const std::function<bool(const std::vector<std::string>&)>& done,
             double timeout_s = 10) const {
    return run_.tmux->WaitFor(done, timeout_s);
  }
  std::string Row(int row) const { return TextAt(run_.tmux->Screen(), row, 1, 80); }

  PelmoRun run_{ConfigLine("1")};
};

}  // namespace pelmo::e2e
