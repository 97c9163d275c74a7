#include "setup/setup_dialog.h"

#include <array>
#include <string>
#include <string_view>

#include "common/key_table.h"
#include "common/key_wait.h"
#include "common/voice_prompt.h"
#include "device/ascii_text.h"
#include "device/device_error.h"
#include "device/ega_colours.h"
#include "device/key_press.h"
#include "setup/config_file.h"

namespace pelmo {

namespace {

// A field of a hand-written VOLK.CFG may be long; behind its label it keeps to its own row.
constexpr size_t kShownFieldMaxChars = 40;

struct PlacedText {
  int row;
  int col;
  std::string_view text;
};

constexpr std::array<PlacedText, 3> kHeading{{
    {25, 21, " PRESS ESC AT ANY TIME TO RETURN TO DOS "},
    {1, 25, "* Pelmo C.A.T. *  FT-1000  Control"},
    {2, 7, "***************************** Set-Up ******************************"},
}};

constexpr std::array<PlacedText, 3> kVoiceNotes{{
    {12, 1, "If You have a Sound Blaster and have placed the files VPLAY.exe or VOCPLAY.exe"},
    {13, 1, "in this directory, You have a Voice option."},
    {14, 1, "(if using VOCPLAY.exe rename it to VPLAY.exe after you copy it to ZORA dir.)"},
}};

// Where a question shows the keys typed at it.
enum class Echo {
  kAnswerAtColumn,    // only the accepted key, right behind the question
  kEveryKeyAtCursor,  // every key as typed, each behind the previous one
  kEveryKeyAtColumn,  // every key in upper case, each in place of the previous one
};

struct Question {
  PlacedText prompt;
  // The keys taken as an answer, in upper case; letters count in either case.
  std::string_view answers;
  Echo echo;
  // Where a key shown at a column goes.
  int echo_col = 0;
  // T (or t) plays the test prompt and asks again.
  bool voice_test = false;
};

constexpr Question kPortQuestion{
    .prompt = {9, 5, "Enter Com Port (1 or 2) = "},
    .answers = "12",
    .echo = Echo::kAnswerAtColumn,
    .echo_col = 31,
};
constexpr Question kMeterQuestion{
    .prompt = {10, 5, "Meter Reset Timer Value ( 1 to 8 ) ? "},
    .answers = "12345678",
    .echo = Echo::kEveryKeyAtCursor,
};
constexpr Question kVoiceQuestion{
    .prompt = {15, 1, "Use voice option ( Y , N or T (for Test)) ? "},
    .answers = "YN",
    .echo = Echo::kEveryKeyAtColumn,
    .echo_col = 45,
    .voice_test = true,
};
constexpr Question kSamQuestion{
    .prompt = {17, 1, "Do You Have SAM Call Database  ( Y or N ) ?"},
    .answers = "YN",
    .echo = Echo::kEveryKeyAtColumn,
    .echo_col = 48,
};

constexpr PlacedText kSaveQuestion{
    21, 12, "Save New Settings -  Y , N ,  R -Redo from start   Q -Quit  ? "};

enum class SaveChoice { kRedo, kWrite, kLeave, kQuit };

struct SaveKey {
  Key key;  // upper case
  SaveChoice choice;
};

constexpr std::array<SaveKey, 5> kSaveKeys{{
    {'R', SaveChoice::kRedo},
    {'Y', SaveChoice::kWrite},
    {'N', SaveChoice::kLeave},
    {'Q', SaveChoice::kQuit},
    {kEsc, SaveChoice::kQuit},
}};

// A control key shows as one blank cell and moves the cursor on by one: on this screen Enter,
// Backspace, Tab or ESC must never move the cursor to another row or column, nor ring.
constexpr char ShownKey(char c) {
  const auto code = static_cast<unsigned char>(c);
  return (code < 32 || code == 127) ? ' ' : c;
}

std::string ShownField(std::string_view field) {
  std::string shown(field.substr(0, kShownFieldMaxChars));
  for (char& c : shown) c = ShownKey(c);
  return shown;
}

// Back to DOS: the link was never opened, so there is nothing to close or switch off.
[[noreturn]] void ReturnToDos() { throw ProgramEnd{0, ""}; }

void Write(Console& console, const PlacedText& placed) {
  console.WriteAt(placed.row, placed.col, placed.text);
}

void ShowCurrentSettings(Console& console, const ConfigFields& fields) {
  const std::array<std::pair<std::string_view, const std::string*>, 4> rows{{
      {"Com = ", &fields.com_port},
      {"Meter Reset Value = ", &fields.meter_reset},
      {"Voice Option = ", &fields.voice},
      {"SAM Database = ", &fields.sam},
  }};
  console.WriteAt(3, 5, "Current settings: ");
  int row = 4;
  for (const auto& [label, field] : rows) {
    console.WriteAt(row++, 5, label);
    console.PutText(ShownField(*field));
  }
}

void EchoKey(Console& console, const Question& question, char key) {
  switch (question.echo) {
    case Echo::kAnswerAtColumn:
      break;
    case Echo::kEveryKeyAtCursor:
      console.PutText(std::string(1, ShownKey(key)));
      break;
    case Echo::kEveryKeyAtColumn:
      console.WriteAt(question.prompt.row, question.echo_col,
                      std::string(1, ShownKey(UpperAscii(key))));
      break;
  }
}

// Asks one question until a key answers it; returns the answer in upper case.
std::string Ask(Console& console, const Question& question) {
  Write(console, question.prompt);
  for (;;) {
    const Key key = WaitForCharKey(console);
    EchoKey(console, question, key.ch());
    if (key == kEsc) ReturnToDos();
    const char upper = UpperAscii(key.ch());
    if (question.answers.find(upper) != std::string_view::npos) {
      if (question.echo == Echo::kAnswerAtColumn) {
        console.WriteAt(question.prompt.row, question.echo_col, std::string(1, upper));
      }
      return std::string(1, upper);
    }
    if (question.voice_test && upper == 'T') {
      // Always, whatever the sound option: this is how the operator finds out whether the
      // player and its voice files work.
      PlayPrompt(console, "test");
      continue;
    }
    console.Beep();
  }
}

SaveChoice AskToSave(Console& console) {
  Write(console, kSaveQuestion);
  for (;;) {
    const Key key = UpperAscii(WaitForCharKey(console).ch());
    if (const SaveKey* row = FindKeyRow(kSaveKeys, key)) return row->choice;
    console.Beep();
  }
}

// One pass of the dialog from its clean screen to the save question.
SaveChoice RunDialogOnce(Console& console) {
  console.SetColor(ega::kWhite, ega::kBlue);
  console.ClearScreen();
  for (const PlacedText& text : kHeading) Write(console, text);
  // A missing or short VOLK.CFG shows blanks behind the labels; a new one can still be written.
  ShowCurrentSettings(console, ReadConfigFile(console).value_or(ConfigFields{}));

  ConfigFields answers;
  answers.com_port = Ask(console, kPortQuestion);
  answers.meter_reset = Ask(console, kMeterQuestion);
  for (const PlacedText& text : kVoiceNotes) Write(console, text);
  answers.voice = Ask(console, kVoiceQuestion);
  answers.sam = Ask(console, kSamQuestion);

  const SaveChoice choice = AskToSave(console);
  if (choice == SaveChoice::kWrite) WriteConfigFile(console, answers);
  return choice;
}

}  // namespace

void SetupDialog(Session& session) {
  Console& console = session.console();
  for (;;) {
    switch (RunDialogOnce(console)) {
      case SaveChoice::kRedo:
        // From the start, the file read again: the settings shown are still the saved ones.
        continue;
      case SaveChoice::kWrite:
      case SaveChoice::kLeave:
        return;
      case SaveChoice::kQuit:
        ReturnToDos();
    }
  }
}

}  // namespace pelmo
