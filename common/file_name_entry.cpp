/*
 * Reads a file name key by key at a fixed screen position, with the key wait supplied by the
 * caller. EnterFileName only adds the standard prompt and a wait that polls the radio;
 * EnterFileNameAt keeps the typed text and derives each screen column from its length, so text and
 * display stay in step.
 */
#include "common/file_name_entry.h"

#include "common/key_wait.h"
#include "device/ascii_text.h"
#include "device/key_press.h"

namespace pelmo {

namespace {

constexpr FileNamePrompt kFilePrompt = {13, 5, "Enter File Name (without extention) >"};

bool IsAsciiLetterOrDigit(char key) {
  return (key >= '0' && key <= '9') || (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z');
}

}  // namespace

std::optional<char> FileNameCharacter(char key) {
  if (IsAsciiLetterOrDigit(key) || key == '_' || key == '-') return UpperAscii(key);
  return std::nullopt;
}

std::optional<std::string> EnterFileName(Session& session, PollState& poll) {
  return EnterFileNameAt(session.console(), kFilePrompt, [&session, &poll] {
    return PollForKey(session, poll, session.settings.meter_reset_limit);
  });
}

std::optional<std::string> EnterFileNameAt(Console& console, const FileNamePrompt& prompt,
                                           const std::function<Key()>& wait_for_key) {
  const int row = prompt.row;
  // Name character n (1 to 8) shows at this column plus n.
  const int column_before = prompt.column + static_cast<int>(prompt.text.size());
  // With the standard prompt, column 5 plus 37 characters gives 42, so the first name character
  // lands in column 43.
  const auto column_of = [column_before](size_t position) {
    return column_before + static_cast<int>(position);
  };
  console.Locate(row, prompt.column);
  console.PutText(prompt.text, true);
  std::string typed;
  for (;;) {
    const Key key = wait_for_key();
    if (key == kEsc) return std::nullopt;
    // A name is never empty: Enter and Backspace act only once a character was taken.
    const bool have_first = !typed.empty();
    if (have_first && key == kEnter) return typed;
    if (have_first && key == kBackspace) {
      // Taken before the pop, while the size still counts the last character: two typed characters
      // give column 44 at the standard prompt.
      const int column = column_of(typed.size());
      typed.pop_back();
      console.WriteAt(row, column, " ");
      console.Locate(row, column);
      continue;
    }
    const std::optional<char> name_character = FileNameCharacter(key.ch());
    // A ninth name character fails the length test and falls through to the beep.
    if (name_character && typed.size() < kMostFileNameCharacters) {
      typed += *name_character;
      console.WriteAt(row, column_of(typed.size()), std::string(1, *name_character));
      continue;
    }
    console.Beep();
  }
}

}  // namespace pelmo
