#include "operator/frequency_entry.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/key_wait.h"
#include "common/title_box.h"
#include "common/voice_prompt.h"
#include "device/key_press.h"
#include "link/command_set.h"
#include "link/poll_state.h"
#include "operator/clear_lower_area.h"

namespace pelmo {

namespace {

constexpr std::string_view kTitle = "      FREQ SET        ";
constexpr std::string_view kQuestion = " Set Freq on Main or Sub VFO ( M or S )";
constexpr int kEntryRow = 20;

// The typed frequency "##.###.##": 10 MHz, 1 MHz, 100 kHz, 10 kHz, 1 kHz, 100 Hz and 10 Hz.
constexpr int kDigitCount = 7;
using Digits = std::array<char, kDigitCount>;

struct VfoChoice {
  Key key;
  Key other_case;
  Vfo vfo;
  std::string_view name;  // as the entry line shows it, 8 characters
  std::string_view prompt;
};

constexpr std::array<VfoChoice, 2> kVfoChoices = {{
    {'M', 'm', Vfo::kMain, "Main VFO", "mainf"},
    {'S', 's', Vfo::kSub, "SUB- VFO", "subf"},
}};

// What ESC does at a position: it asks for the VFO again, except while the 1 MHz digit is
// awaited, where it leaves the entry without sending.
enum class EscapeAction { kAskVfoAgain, kLeave };

// One key wait of the entry: the digit it takes, where that digit shows on the entry row, and
// what the editing keys do there. Backspace goes back to the position before and blanks that
// position's digit (and its "."), so the digit is typed again from scratch.
struct Position {
  char highest_digit;  // '\0' at the confirm position, which takes no digit
  int digit_col;
  int separator_col;      // the "." behind the digit, 0 for none; also spoken as "point"
  bool editing_keys_act;  // Backspace goes back and Enter sends; at the first position they beep
  EscapeAction escape;
};

// The 10 MHz digit is 0 to 2: 29.999.99 MHz at most, the top of the radio's range.
constexpr std::array<Position, kDigitCount + 1> kPositions = {{
    {'2', 35, 0, false, EscapeAction::kAskVfoAgain},  // 10 MHz
    {'9', 36, 37, true, EscapeAction::kLeave},        // 1 MHz
    {'9', 38, 0, true, EscapeAction::kAskVfoAgain},   // 100 kHz
    {'9', 39, 0, true, EscapeAction::kAskVfoAgain},   // 10 kHz
    {'9', 40, 41, true, EscapeAction::kAskVfoAgain},  // 1 kHz
    {'9', 42, 0, true, EscapeAction::kAskVfoAgain},   // 100 Hz
    {'9', 43, 0, true, EscapeAction::kAskVfoAgain},   // 10 Hz
    {'\0', 0, 0, true, EscapeAction::kAskVfoAgain},   // confirm
}};

enum class EntryEnd { kSend, kAskVfoAgain, kLeave };

Key WaitForKey(Session& session, PollState& poll) {
  return PollForKey(session, poll, session.settings.meter_reset_limit);
}

std::optional<VfoChoice> VfoOfKey(Key key) {
  for (const VfoChoice& choice : kVfoChoices) {
    if (key == choice.key || key == choice.other_case) return choice;
  }
  return std::nullopt;
}

// The start of the entry, and where ESC at a later digit comes back to. Nothing when ESC leaves.
std::optional<VfoChoice> AskForVfo(Session& session, PollState& poll, int& graph_column) {
  Console& console = session.console();
  ClearLowerArea(console, graph_column);
  WriteTitleBox(console, kBlankTitle, kTitle, kBlankTitle);
  console.Locate(16, 26);
  if (VoiceOn(session)) PlayPrompt(console, "freqs");
  console.WriteAt(18, 20, kQuestion);
  for (;;) {
    const Key key = WaitForKey(session, poll);
    if (key == kEsc) return std::nullopt;
    if (const std::optional<VfoChoice> choice = VfoOfKey(key)) return choice;
    console.Beep();
  }
}

void ShowEntryLine(Console& console, int& graph_column, const VfoChoice& choice) {
  ClearLowerArea(console, graph_column);
  console.WriteAt(18, 1, "Enter " + std::string(choice.name) + " Freq in the Format ##.###.## ");
  console.WriteAt(19, 35, "MZ.KHZ.HZ");
  console.WriteAt(kEntryRow, 34, ">");
}

bool TakesDigit(const Position& position, char ch) {
  return position.highest_digit != '\0' && ch >= '0' && ch <= position.highest_digit;
}

void EchoDigit(Console& console, const Position& position, char digit) {
  console.WriteAt(kEntryRow, position.digit_col, std::string(1, digit));
  if (position.separator_col != 0) console.WriteAt(kEntryRow, position.separator_col, ".");
}

// The cursor goes back on the blanked digit, where it is typed again.
void BlankDigit(Console& console, const Position& position) {
  console.WriteAt(kEntryRow, position.digit_col, " ");
  if (position.separator_col != 0) console.WriteAt(kEntryRow, position.separator_col, " ");
  console.Locate(kEntryRow, position.digit_col);
}

// The eight positions, from the first digit to the confirm key. Enter fills the digits not yet
// typed with zeros.
EntryEnd EnterDigits(Session& session, PollState& poll, Digits& digits) {
  Console& console = session.console();
  size_t at = 0;
  for (;;) {
    const Position& position = kPositions[at];
    const Key key = WaitForKey(session, poll);
    if (key == kEsc) {
      return position.escape == EscapeAction::kLeave ? EntryEnd::kLeave : EntryEnd::kAskVfoAgain;
    }
    if (key == kEnter && position.editing_keys_act) {
      std::fill(digits.begin() + static_cast<std::ptrdiff_t>(at), digits.end(), '0');
      return EntryEnd::kSend;
    }
    if (key == kBackspace && position.editing_keys_act) {
      --at;
      BlankDigit(console, kPositions[at]);
      continue;
    }
    if (TakesDigit(position, key.ch())) {
      digits[at] = key.ch();
      EchoDigit(console, position, key.ch());
      ++at;
      continue;
    }
    console.Beep();
  }
}

int64_t Frequency10Hz(const Digits& digits) {
  int64_t freq_10hz = 0;
  for (const char digit : digits) freq_10hz = freq_10hz * 10 + (digit - '0');
  return freq_10hz;
}

// Reads the frequency back digit by digit, with "point" where the entry row shows its dots.
void SpeakFrequency(Console& console, const VfoChoice& choice, const Digits& digits) {
  PlayPrompt(console, choice.prompt);
  for (size_t i = 0; i < digits.size(); ++i) {
    PlayPrompt(console, std::string_view(&digits[i], 1));
    if (kPositions[i].separator_col != 0) PlayPrompt(console, "point");
  }
  PlayPrompt(console, "mhz");
}

// No reply comes back; the status area shows on its next poll whether the radio took it.
void SendFrequency(Session& session, const VfoChoice& choice, const Digits& digits) {
  session.link().Send(SetFrequency(choice.vfo, Frequency10Hz(digits)));
  if (VoiceOn(session)) SpeakFrequency(session.console(), choice, digits);
}

}  // namespace

void FrequencyEntry(Session& session) {
  // Polls here must leave the main screen's average, peak and pass counts alone.
  PollState poll;
  int graph_column = 0;
  for (;;) {
    const std::optional<VfoChoice> choice = AskForVfo(session, poll, graph_column);
    if (!choice) break;
    ShowEntryLine(session.console(), graph_column, *choice);
    Digits digits{};
    const EntryEnd end = EnterDigits(session, poll, digits);
    if (end == EntryEnd::kAskVfoAgain) continue;
    if (end == EntryEnd::kSend) SendFrequency(session, *choice, digits);
    break;
  }
  ClearLowerArea(session.console(), graph_column);
}

}  // namespace pelmo
