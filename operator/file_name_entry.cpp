/*
 * Reads a file name key by key on one screen row, polling the radio while it waits. Each accepted
 * character is echoed in upper case, and the length of the typed string decides which cell is
 * written or blanked, so screen and result stay in step. Enter returns the name, ESC returns
 * nothing.
 */
#include "operator/file_name_entry.h"

#include "device/ascii_text.h"
#include "operator/key_codes.h"
#include "operator/key_wait.h"

namespace pelmo {

namespace {

constexpr int kNameRow = 13;
constexpr int kPromptColumn = 5;
// Name character n (1 to 8) shows at this column plus n.
constexpr int kNameColumnBefore = 42;

// Positions count from 1: the first character lands in column 43, the eighth in column 50.
int ColumnOf(size_t position) { return kNameColumnBefore + static_cast<int>(position); }

bool IsAsciiLetterOrDigit(char key) {
  return (key >= '0' && key <= '9') || (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z');
}

}  // namespace

std::optional<char> FileNameCharacter(char key) {
  if (IsAsciiLetterOrDigit(key) || key == '_' || key == '-') return UpperAscii(key);
  return std::nullopt;
}

std::optional<std::string> EnterFileName(Session& session, PollState& poll) {
  Console& console = session.console();
  console.Locate(kNameRow, kPromptColumn);
  console.PutText("Enter File Name (without extention) >", true);
  std::string typed;
  for (;;) {
    const char key = PollForKey(session, poll, session.settings.meter_reset_limit);
    if (key == kEsc) return std::nullopt;
    // A name is never empty: Enter and Backspace act only once a character was taken.
    const bool have_first = !typed.empty();
    if (have_first && key == kEnter) return typed;
    if (have_first && key == kBackspace) {
      // Taken before the pop, while the size still points at the last character: with three typed,
      // column 45 is blanked.
      const int column = ColumnOf(typed.size());
      typed.pop_back();
      console.WriteAt(kNameRow, column, " ");
      console.Locate(kNameRow, column);
      continue;
    }
    const std::optional<char> name_character = FileNameCharacter(key);
    // At full length even a valid character falls through to the beep.
    if (name_character && typed.size() < kMostFileNameCharacters) {
      typed += *name_character;
      console.WriteAt(kNameRow, ColumnOf(typed.size()), std::string(1, *name_character));
      continue;
    }
    console.Beep();
  }
}

}  // namespace pelmo
