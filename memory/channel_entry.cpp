#include "memory/channel_entry.h"

#include <array>
#include <string>
#include <string_view>

#include "common/voice_prompt.h"
#include "device/key_press.h"

namespace pelmo {

namespace {

// The question and the two digits after it share row 19.
constexpr int kEntryRow = 19;
constexpr int kQuestionCol = 15;
constexpr int kTensCol = 55;
constexpr int kUnitsCol = 56;
// Backspace, blank, backspace: the console rubs out the cell before the cursor.
constexpr std::string_view kRubOut = "\b \b";

// The title and the question of each use of the entry; the go-to and write questions are
// spoken before they are written.
struct EntryScreen {
  MemoryOp op;
  int title_col;
  std::string_view title;
  std::string_view prompt;  // empty: none
  std::string_view question;
};

constexpr std::array<EntryScreen, 3> kEntryScreens = {{
    {MemoryOp::kGoTo, 26, " Switch to Radio Memory CH#", "cmem",
     " Enter the Memory Ch# (01 - 99) -->"},
    {MemoryOp::kWrite, 24, "Write Main VFO to Radio Memory CH#", "wmem",
     "Enter the Memory Ch# (01 - 99) -->"},
    {MemoryOp::kView, 29, "View Radio Memory CH#", "", "Enter the Memory Ch# (01 - 99) -->"},
}};
constexpr int kTitleRow = 15;

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

void ShowEntryScreen(MemoryState& memory) {
  Console& console = memory.console();
  for (const EntryScreen& screen : kEntryScreens) {
    if (screen.op != memory.memory_op) continue;
    console.WriteAt(kTitleRow, screen.title_col, screen.title);
    console.Locate(kEntryRow, kQuestionCol);
    if (!screen.prompt.empty() && VoiceOn(memory.session)) PlayPrompt(console, screen.prompt);
    console.PutText(screen.question);
    return;
  }
}

void WriteDigit(Console& console, int col, char digit) {
  console.WriteAt(kEntryRow, col, std::string(1, digit));
}

struct Digits {
  char tens = '0';
  char units = '0';
};

// The waits of the entry, and its two ends; ESC leaves from every wait.
enum class EntryWait { kTens, kUnits, kConfirm, kAccepted };

// The first digit; anything else is passed over without a sound.
EntryWait TakeTens(Console& console, Key key, Digits& digits) {
  if (!IsDigit(key.ch())) return EntryWait::kTens;
  digits.tens = key.ch();
  WriteDigit(console, kTensCol, key.ch());
  return EntryWait::kUnits;
}

EntryWait TakeUnits(Console& console, Key key, Digits& digits) {
  if (IsDigit(key.ch())) {
    digits.units = key.ch();
    WriteDigit(console, kUnitsCol, key.ch());
    return EntryWait::kConfirm;
  }
  switch (key.ch()) {
    case kEnter.ch():
      // A single digit is the units.
      digits.units = digits.tens;
      digits.tens = '0';
      return EntryWait::kAccepted;
    case kBackspace.ch():
      console.WriteAt(kEntryRow, kTensCol, " ");
      return EntryWait::kTens;
    case kCtrlBackspace.ch():
      // The first digit goes from the screen but stays in the entry.
      console.PutText(kRubOut);
      return EntryWait::kUnits;
    default:
      console.Beep();
      return EntryWait::kUnits;
  }
}

EntryWait Confirm(Console& console, Key key) {
  switch (key.ch()) {
    case kEnter.ch():
      return EntryWait::kAccepted;
    case kBackspace.ch():
      console.WriteAt(kEntryRow, kUnitsCol, " ");
      return EntryWait::kUnits;
    default:
      console.Beep();
      return EntryWait::kConfirm;
  }
}

}  // namespace

std::optional<int> EnterChannelNumber(MemoryState& memory) {
  Console& console = memory.console();
  ShowEntryScreen(memory);
  Digits digits;
  EntryWait step = EntryWait::kTens;
  while (step != EntryWait::kAccepted) {
    const Key key = WaitForMemoryKey(memory);
    if (key == kEsc) return std::nullopt;
    switch (step) {
      case EntryWait::kTens:
        step = TakeTens(console, key, digits);
        break;
      case EntryWait::kUnits:
        step = TakeUnits(console, key, digits);
        break;
      case EntryWait::kConfirm:
        step = Confirm(console, key);
        break;
      case EntryWait::kAccepted:
        break;
    }
  }
  // 00 too is taken as it stands.
  return (digits.tens - '0') * 10 + (digits.units - '0');
}

}  // namespace pelmo
