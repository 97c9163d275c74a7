#pragma once

// What the terminal tests of the memory functions share: the texts of the memory menu and its
// screens, memory files written and read as lines, and a user at the keyboard who waits for each
// screen before the next key, as one does.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {

inline const PlacedText kMemoryMenuSave = {20, 24, " S  - Save Contents of ALL Radio Mem to File"};
inline const PlacedText kFileNamePrompt = {13, 5, "Enter File Name (without extention) >"};
inline const PlacedText kTransferWait = {20, 25, "************ WAIT ************"};
inline const PlacedText kTransferDone = {20, 25, "************ DONE ************"};
inline const PlacedText kViewHelp = {25, 24, " ESC = Return to Memory Menu"};

// A save of the 99 channels takes about 4.8 s on a line paced at 4800 baud; the screens wait
// far longer than that before a test gives up, for a loaded machine.
constexpr double kMemoryScreenTimeoutS = 30;

// The lines of a memory file without their CR LF; nullopt when a line ends otherwise or
// anything follows the last CR LF.
inline std::optional<std::vector<std::string>> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return std::nullopt;
    const std::string line = text.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

inline std::string CrLfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The numbers of a line "7,255,0,…": nullopt unless each field is a plain decimal number.
inline std::optional<std::vector<int>> LineNumbers(const std::string& line) {
  std::vector<int> numbers;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');) {
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    numbers.push_back(std::stoi(field));
  }
  return numbers;
}

// The line of a channel the radio holds nothing in, as the save writes it.
inline std::string EmptyChannelLine(int channel) {
  std::string line = std::to_string(channel) + ",255";
  for (int byte = 2; byte <= 16; ++byte) line += ",0";
  return line;
}

// 99 empty channels, then the given lines put in place of their channels' (each line starts
// with its channel number).
inline std::vector<std::string> ChannelLines(const std::vector<std::string>& with_data) {
  std::vector<std::string> lines;
  for (int channel = 1; channel <= 99; ++channel) lines.push_back(EmptyChannelLine(channel));
  for (const std::string& line : with_data) {
    lines[static_cast<size_t>(std::stoi(line.substr(0, line.find(','))) - 1)] = line;
  }
  return lines;
}

// The header of the memory view: "Viewing CH ", the channel as a number text, then " (BLANK)"
// after an empty channel or eleven blanks after one with data.
inline PlacedText ViewHeader(int channel, bool blank) {
  return {16, 54,
          "Viewing CH  " + std::to_string(channel) + " " +
              (blank ? std::string(" (BLANK)") : std::string(11, ' '))};
}

// The keyboard and the screen of pelmo in a tmux pane, from the user's side.
class MemoryUser {
 public:
  // The pane is made when the test starts pelmo, after this user.
  explicit MemoryUser(const std::unique_ptr<TmuxSession>& tmux) : tmux_(tmux) {}

  bool Until(const std::function<bool(const std::vector<std::string>&)>& done,
             double timeout_s = kMemoryScreenTimeoutS) const {
    return tmux_->WaitFor(done, timeout_s);
  }
  bool UntilShown(const PlacedText& text, double timeout_s = kMemoryScreenTimeoutS) const {
    return Until([&](const auto& s) { return Shows(s, text); }, timeout_s);
  }
  bool UntilMenu() const { return UntilShown(kMemoryMenuSave); }
  // Keys one after another, then the screen they lead to.
  bool Keys(const std::vector<std::string>& keys, const PlacedText& then) const {
    for (const std::string& key : keys) tmux_->SendKeys({key});
    return UntilShown(then);
  }
  // From the main screen into the memory menu.
  bool OpenMemoryMenu() const { return Keys({"m"}, kMemoryMenuSave); }
  // A file function of the memory menu (s, p, d or b) and the name typed for it, each
  // character waited for on the screen, then Enter.
  bool ChooseFile(const std::string& key, const std::string& name) const {
    if (!Keys({key}, kFileNamePrompt)) return false;
    std::string typed;
    for (const char c : name) {
      typed += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (!Keys({std::string(1, c)}, {13, 43, typed})) return false;
    }
    tmux_->SendKeys({"Enter"});
    return true;
  }
  // V from the memory menu and a two-digit channel: the view of that channel.
  bool ViewChannel(const std::string& two_digits) const {
    if (!Keys({"v"}, {15, 29, "View Radio Memory CH#"})) return false;
    if (!Keys({two_digits.substr(0, 1), two_digits.substr(1, 1)}, {19, 55, two_digits})) {
      return false;
    }
    return Keys({"Enter"}, kViewHelp);
  }
  // ESC from the memory menu, then Q and Y on the main screen: the program's own way out.
  bool QuitFromTheMemoryMenu() const {
    tmux_->SendKeys({"Escape"});
    if (!Until([](const auto& s) { return Shows(s, kMainMenuQuit); })) return false;
    tmux_->SendKeys({"q"});
    tmux_->SendKeys({"y"});
    return true;
  }
  std::string Text(int row, int col, size_t length) const {
    return TextAt(tmux_->Screen(), row, col, length);
  }

 private:
  const std::unique_ptr<TmuxSession>& tmux_;
};

// pelmo just started by the pane's shell: past its title screen to the main screen. Its process
// id (the one child of the pane's shell) goes to `pelmo_pid`, for the signals of the test.
inline void ReachTheMainScreenUnderTheShell(const PelmoRun& run, const MemoryUser& user,
                                            int& pelmo_pid) {
  ASSERT_TRUE(run.WaitForTitle()) << "no title screen";
  const std::vector<int> children = run.tmux->PaneChildren();
  ASSERT_EQ(children.size(), 1u) << "pelmo is not the one child of the pane's shell";
  pelmo_pid = children[0];
  run.tmux->SendKeys({"Enter"});
  ASSERT_TRUE(user.Until([](const auto& s) { return Shows(s, kMainMenuQuit); }))
      << "no main screen";
}

}  // namespace pelmo::e2e
