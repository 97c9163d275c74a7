/*
 * Builds a description one key at a time and keeps the echo on the screen in step with it. Keys
 * come through PollForKey, so the radio is polled on the caller's state while the operator types.
 */
#include "scan/description_input.h"

#include <string_view>

#include "operator/key_codes.h"
#include "operator/key_wait.h"
#include "scan/scan_file.h"

namespace pelmo {

namespace {

constexpr int kInputRow = 17;
constexpr int kPromptColumn = 28;
constexpr std::string_view kPrompt = "Description ? ";
constexpr int kFirstTextColumn = kPromptColumn + static_cast<int>(kPrompt.size());

// "  40m  " gives "40m"; a text of blanks alone gives an empty one.
std::string WithoutOuterBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string ReadDescription(Session& session, PollState& poll) {
  Console& console = session.console();
  console.WriteAt(kInputRow, kPromptColumn, kPrompt);
  std::string text;
  for (;;) {
    const char key = PollForKey(session, poll, session.settings.meter_reset_limit);
    if (key == kEnter) return WithoutOuterBlanks(text);
    // The text's length fixes the column: the prompt ends at 41, so after "abc" the next character
    // goes to 45 and Backspace blanks 44.
    const int next_column = kFirstTextColumn + static_cast<int>(text.size());
    if (key == kBackspace && !text.empty()) {
      text.pop_back();
      console.WriteAt(kInputRow, next_column - 1, " ");
      console.Locate(kInputRow, next_column - 1);
      continue;
    }
    if (IsDescriptionCharacter(key) && text.size() < kMostDescriptionCharacters) {
      text += key;
      console.WriteAt(kInputRow, next_column, std::string(1, key));
      continue;
    }
    console.Beep();
  }
}

}  // namespace pelmo
