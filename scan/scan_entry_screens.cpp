/*
 * Asks the questions that set up a scan: start frequency, stop frequency, increment, then mode,
 * loop, wait and S-pause for a manual scan. Each screen writes its answers into the shared
 * ScanState and returns the screen to show next. Start, stop and increment also serve the writing
 * of a scan file, and the ways part at the end of IncrementScreen. The typed digits go into the
 * entry one by one, so a screen left with ESC can leave a partly changed entry behind.
 */
#include "scan/scan_entry_screens.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/key_table.h"
#include "common/key_wait.h"
#include "device/key_press.h"
#include "device/number_text.h"
#include "operator/mode_select.h"
#include "scan/scan_digits.h"

namespace pelmo {

namespace {

constexpr std::string_view kScreenTitle = "Freq Scan & Graph";
constexpr int kDigitRow = 20;
constexpr int kStepRow = 18;

// One digit of a typed frequency: where it shows, the "." behind it, and the highest key taken.
struct DigitPosition {
  int column;
  // Just compared with 0: the "." is written together with the digit and so lands in the next
  // column.
  int separator_column;  // 0 for none
  char highest;
};

// d1 (10 MHz) to d7 (10 Hz): 29.999.99 MHz at most.
constexpr std::array<DigitPosition, 7> kFrequencyPositions = {{
    {35, 0, '2'},
    {36, 37, '9'},
    {38, 0, '9'},
    {39, 0, '9'},
    {40, 41, '9'},
    {42, 0, '9'},
    {43, 0, '9'},
}};
// Enter fills the rest with zeros from the 100 kHz digit on.
constexpr size_t kFirstFrequencyEnter = 2;

// i1 (10 kHz) to i4 (10 Hz) behind "> .0". Going back to i2 leaves its "." standing.
struct StepPosition {
  int column;
  std::string_view echo_after;  // written behind the digit
  std::string_view blank;       // what Backspace back to it writes at its column
};
constexpr std::array<StepPosition, 4> kStepPositions = {{
    {53, "", " "},
    {54, ".", " ."},
    {56, "", " "},
    {57, "", " "},
}};

// What the S-pause question's keys set.
struct PauseKey {
  Key key;
  // The running scan pauses from one below this value: with 44, set by key 5, a meter reading of
  // 43 is enough.
  int pause_threshold;
  bool pause_enabled;
};
constexpr std::array<PauseKey, 8> kPauseKeys = {{
    {'3', 19, true},
    {'4', 31, true},
    {'5', 44, true},
    {'6', 57, true},
    {'7', 67, true},
    {'8', 78, true},
    {'9', 91, true},
    {kEnter, 259, false},
}};

// Reads the seven digits as one number in units of 10 Hz, so 14.250.00 becomes 1425000 and two
// frequencies compare as integers.
long FrequencyValue(const FrequencyDigits& digits) {
  long value = 0;
  for (const std::string& digit : digits) value = value * 10 + DigitValue(digit);
  return value;
}

// How a typed frequency ended.
enum class DigitsEnd { kComplete, kEscapeAtDigit, kEscapeAtConfirm };

// The seven digits of the start or the stop screen, then the confirming key.
DigitsEnd ReadFrequencyDigits(Console& console, const std::function<Key()>& wait_for_key,
                              FrequencyDigits& digits) {
  // This is both the count of digits typed and the index of the next one. It runs from 0 to 7, and
  // at 7 the entry waits for its confirming key.
  size_t at = 0;
  for (;;) {
    const Key key = wait_for_key();
    const bool confirming = at == kFrequencyPositions.size();
    // StopScreen tells the two escapes apart: before the seventh digit ESC goes back to the start
    // frequency, after it to the menu.
    if (key == kEsc) return confirming ? DigitsEnd::kEscapeAtConfirm : DigitsEnd::kEscapeAtDigit;
    if (key == kEnter && at >= kFirstFrequencyEnter) {
      // Typing 1, 4 and Enter gives 14.000.00. The zeros also replace digits left from an earlier
      // entry or taken back with Backspace.
      for (size_t rest = at; rest < digits.size(); ++rest) digits[rest] = '0';
      return DigitsEnd::kComplete;
    }
    if (key == kBackspace && at > 0) {
      --at;
      const DigitPosition& back = kFrequencyPositions[at];
      // Two blanks take the "." away together with its digit; Locate then puts the cursor where
      // the digit is typed again.
      console.WriteAt(kDigitRow, back.column, back.separator_column != 0 ? "  " : " ");
      console.Locate(kDigitRow, back.column);
      continue;
    }
    // The test of confirming has to come first, because index 7 is past the end of the position
    // table. A first digit of 3 to 9 is above its highest key and beeps.
    if (!confirming && key.ch() >= '0' && key.ch() <= kFrequencyPositions[at].highest) {
      const DigitPosition& position = kFrequencyPositions[at];
      digits[at] = std::string(1, key.ch());
      console.WriteAt(kDigitRow, position.column,
                      digits[at] + (position.separator_column != 0 ? "." : ""));
      ++at;
      continue;
    }
    console.Beep();
  }
}

void WriteEntryScreenTexts(Console& console, std::string_view format_line) {
  console.WriteAt(13, 31, kScreenTitle);
  console.WriteAt(18, 4, format_line);
  console.WriteAt(19, 35, "MZ.KHZ.HZ");
  console.WriteAt(kDigitRow, 33, ">");
}

// A Y or N answer ("Y", "y", "N" or "n"); nothing on ESC.
std::optional<std::string> AskYesNo(ScanWalk& walk) {
  for (;;) {
    const Key key = walk.WaitForKey();
    if (key == kEsc) return std::nullopt;
    // The answer keeps the case it was typed in, so code that reads it has to accept both.
    if (key == 'Y' || key == 'y' || key == 'N' || key == 'n') return std::string(1, key.ch());
    walk.scan.console().Beep();
  }
}

}  // namespace

ScanScreen StartScreen(ScanWalk& walk) {
  ScanState& scan = walk.scan;
  Console& console = scan.console();
  walk.Clear();
  WriteEntryScreenTexts(console, "Enter Start Freq in the Format ##.###.## ");
  if (walk.writing()) {
    console.WriteAt(25, 7,
                    "               Write a Scan File:  " + scan.scan_file_name + "  Entry # " +
                        NumberText(scan.written_count) + "     ");
  }
  const DigitsEnd end = ReadFrequencyDigits(
      console, [&walk] { return walk.WaitForKey(); }, scan.entry.start_digits);
  // The start frequency is the first question, so both escapes lead to the menu.
  return end == DigitsEnd::kComplete ? ScanScreen::kStop : ScanScreen::kMenu;
}

ScanScreen StopScreen(ScanWalk& walk) {
  ScanState& scan = walk.scan;
  Console& console = scan.console();
  ScanEntry& entry = scan.entry;
  walk.Clear();
  WriteEntryScreenTexts(console, " Enter Stop Freq in the Format ##.###.## ");
  console.WriteAt(16, 4, " The Starting Scan Freq  is  > " + FrequencyText(entry.start_digits));
  if (walk.writing()) {
    console.WriteAt(25, 18,
                    "Write a Scan File:  " + scan.scan_file_name + " Entry # " +
                        NumberText(scan.written_count));
  }
  switch (ReadFrequencyDigits(
      console, [&walk] { return walk.WaitForKey(); }, entry.stop_digits)) {
    case DigitsEnd::kEscapeAtDigit:
      return ScanScreen::kStart;
    case DigitsEnd::kEscapeAtConfirm:
      return ScanScreen::kMenu;
    case DigitsEnd::kComplete:
      break;
  }
  // A start above the stop is typed again; equal ones make a single-frequency range.
  if (FrequencyValue(entry.start_digits) <= FrequencyValue(entry.stop_digits)) {
    return ScanScreen::kIncrement;
  }
  walk.Clear();
  console.WriteAt(16, 12,
                  "Start = " + FrequencyText(entry.start_digits) +
                      "  End = " + FrequencyText(entry.stop_digits));
  console.Locate(18, 12);
  console.PutText("The STARTing Freq CAN NOT be HIGHER than the ENDing Freq.", true);
  console.Locate(20, 26);
  console.PutText(" Press Any Key to Re-Enter", true);
  WaitForCharKey(console);
  // Both frequencies are typed again, since either may be the wrong one: a start of 14.350.00 with
  // a stop of 14.250.00 compares as 1435000 against 1425000 and ends up here.
  return ScanScreen::kStart;
}

ScanScreen IncrementScreen(ScanWalk& walk) {
  ScanState& scan = walk.scan;
  Console& console = scan.console();
  ScanEntry& entry = scan.entry;
  walk.Clear();
  console.WriteAt(13, 31, kScreenTitle);
  console.WriteAt(17, 20, "Enter Scan Incerment in Format .0##.## MHZ;");
  console.WriteAt(kStepRow, 49, "> .0");
  console.WriteAt(24, 17,
                  "   Scan From: " + FrequencyText(entry.start_digits) +
                      "     To:  " + FrequencyText(entry.stop_digits));
  size_t at = 0;
  for (;;) {
    const Key key = walk.WaitForKey();
    const bool confirming = at == kStepPositions.size();
    if (key == kEsc) return ScanScreen::kStop;
    // One digit is enough for Enter, and it is the 10 kHz one: 5 and Enter gives 50.00 kHz, while
    // 0, 5 and Enter gives 5.00 kHz.
    if (key == kEnter && at > 0) {
      for (size_t rest = at; rest < entry.step_digits.size(); ++rest) entry.step_digits[rest] = '0';
      break;
    }
    if (key == kBackspace && at > 0) {
      --at;
      const StepPosition& back = kStepPositions[at];
      console.WriteAt(kStepRow, back.column, back.blank);
      console.Locate(kStepRow, back.column);
      continue;
    }
    if (!confirming && key.ch() >= '0' && key.ch() <= '9') {
      entry.step_digits[at] = std::string(1, key.ch());
      console.WriteAt(kStepRow, kStepPositions[at].column,
                      entry.step_digits[at] + std::string(kStepPositions[at].echo_after));
      ++at;
      continue;
    }
    console.Beep();
  }
  // The joined text has to follow the digits, because ManualQuestionsScreen shows step_text while
  // the running scan adds step_digits.
  entry.step_text = JoinedDigits(entry.step_digits);
  return walk.writing() ? ScanScreen::kWriteEntry : ScanScreen::kManualQuestions;
}

// Asks for the mode first, then loop, wait and S-pause. ESC at one of them returns to the menu
// without starting the scan, but answers given before it stay in the ScanState. The running scan
// reads loop_answer at the end of the range and wait_answer when the graph is full.
ScanScreen ManualQuestionsScreen(ScanWalk& walk) {
  ScanState& scan = walk.scan;
  Console& console = scan.console();
  Session& session = scan.session;
  const ScanEntry& entry = scan.entry;
  walk.Clear();
  console.WriteAt(13, 31, kScreenTitle);
  const ModeSelectEnd mode = ModeSelect(session, ModeSelectForm::kScan);
  // "Enter SCAN MODE or ESC to Quit": nothing was sent, so the operator is back at the menu.
  if (mode == ModeSelectEnd::kLeft) return ScanScreen::kMenu;
  walk.Clear();
  console.WriteAt(13, 31, kScreenTitle);
  console.WriteAt(25, 5,
                  "   Scan From: " + FrequencyText(entry.start_digits) +
                      "   To: " + FrequencyText(entry.stop_digits) + "  Inc: .0" + entry.step_text);
  console.WriteAt(16, 28, "Loop the Scan ( Y or N )");
  std::optional<std::string> loop = AskYesNo(walk);
  if (!loop) return ScanScreen::kMenu;
  scan.loop_answer = *loop;
  console.WriteAt(13, 31, kScreenTitle);
  console.WriteAt(18, 22, "Wait when at end of S-Graph ( Y or N )");
  std::optional<std::string> wait = AskYesNo(walk);
  if (!wait) return ScanScreen::kMenu;
  scan.wait_answer = *wait;
  if (!AskPause(walk, "     Press ENTER to Disable Pause")) return ScanScreen::kMenu;
  walk.Clear();
  return walk.RunScan(walk.starters.manual);
}

// Sets the threshold and the pause switch together from one table row and returns true. On ESC it
// returns false and leaves both as they were, so the caller has to test the result before it
// starts a scan.
bool AskPause(ScanWalk& walk, std::string_view disable_line) {
  ScanState& scan = walk.scan;
  Console& console = scan.console();
  console.WriteAt(20, 20, "Go to Pause if Signal Over S - ( 3 to 9 )");
  console.WriteAt(21, 20, disable_line);
  for (;;) {
    const Key key = walk.WaitForKey();
    if (key == kEsc) return false;
    if (const PauseKey* row = FindKeyRow(kPauseKeys, key)) {
      scan.pause_threshold = row->pause_threshold;
      scan.pause_enabled = row->pause_enabled;
      return true;
    }
    console.Beep();
  }
}

}  // namespace pelmo
