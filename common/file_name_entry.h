#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/session.h"
#include "device/key_press.h"
#include "link/poll_state.h"

namespace pelmo {

// A file name of the scan and memory files is one to eight name characters before its extension.
inline constexpr size_t kMostFileNameCharacters = 8;

// A key typed at a file-name prompt as the name character it stands for: a letter (upper case),
// a digit, "_" or "-"; nullopt for any other key. The narrow set also keeps every name a plain
// file name of the station directory.
std::optional<char> FileNameCharacter(char key);

// The file-name prompt of the scan and memory files: "Enter File Name (without extention) >" at
// row 13, column 5 (the line ended), then up to eight name characters behind it, the n-th shown
// in upper case at column 42 + n. Every key wait runs PollStep on `poll` (the calling function's
// own state) before it looks at the keyboard.
//   - First position: ESC leaves, a name character is taken, any other key beeps.
//   - Later positions: Backspace blanks and forgets the character before, Enter ends the name,
//     ESC leaves, a name character is taken, any other key beeps.
//   - After the eighth: Enter, Backspace and ESC as before; any other key beeps.
// Returns the characters taken (upper case), or nothing when the operator left with ESC.
std::optional<std::string> EnterFileName(Session& session, PollState& poll);

// Where a file-name prompt stands: its text at (row, column), ended with a newline, and the n-th
// name character at column + the text's length + n.
struct FileNamePrompt {
  int row = 0;
  int column = 0;
  std::string_view text;
};

// The same entry for a prompt of another screen, its keys from that screen's key wait.
std::optional<std::string> EnterFileNameAt(Console& console, const FileNamePrompt& prompt,
                                           const std::function<Key()>& wait_for_key);

}  // namespace pelmo
