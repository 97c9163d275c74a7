/*
 * Asks for the mode key, loop count and description of one scan file entry, whose range is already
 * in scan.entry, and appends the entry to scan.file. The questions run in that fixed order and
 * each stores its answer in scan.entry, so the append sees all of them. Only the mode key offers a
 * way back; past it the flow runs on to the append. The screen to show next is handed back as a
 * ScanScreen value.
 */
#include "scan/scan_write_flow.h"

#include <array>
#include <string>
#include <string_view>

#include "common/key_wait.h"
#include "common/line_input.h"
#include "device/key_press.h"
#include "device/number_text.h"
#include "scan/scan_digits.h"
#include "scan/scan_file.h"

namespace pelmo {

namespace {

// The mode keys over the modes they stand for (the file scan sends their mode codes).
constexpr std::array<std::string_view, 3> kModeTableLines = {{
    "                                                RTTY - RTTY - PKT - PKT",
    "       LSB - USB - CWw - CWn - AMw - AMn - FM   LSB    USB    LSB   FM ",
    "        1     2     3     4     5     6     7    8      9      0     - ",
}};
constexpr std::string_view kModeKeys = "1234567890-";
constexpr int kLoopCountRow = 20;
constexpr int kLoopCountColumn = 62;

std::string RangeText(const ScanEntry& entry) {
  return "   Scan From: " + FrequencyText(entry.start_digits) +
         "   To: " + FrequencyText(entry.stop_digits) + "  Inc: .0" + entry.step_text;
}

// False means ESC, with entry.mode_key left as it was; an accepted key is stored as one-character
// text.
bool AskModeKey(ScanWalk& walk) {
  ScanState& scan = walk.scan;
  for (;;) {
    const Key key = walk.WaitForKey();
    if (key == kEsc) return false;
    if (kModeKeys.find(key.ch()) != std::string_view::npos) {
      scan.entry.mode_key = std::string(1, key.ch());
      return true;
    }
    scan.console().Beep();
  }
}

// Once asked, the count has to be given: ESC is refused like any other key.
void AskLoopCount(ScanWalk& walk) {
  ScanState& scan = walk.scan;
  Console& console = scan.console();
  console.WriteAt(kLoopCountRow, 16, "Loop Scan This Entry How Many Times (1 to 9) ?");
  for (;;) {
    const char count = walk.WaitForKey().ch();
    if (count < '1' || count > '9') {
      console.Beep();
      continue;
    }
    console.WriteAt(kLoopCountRow, kLoopCountColumn, std::string(1, count));
    // The digit is shown but not stored until Enter takes it. Backspace leaves this inner loop,
    // blanks the cell and asks again: 3, Backspace, 5, Enter stores "5".
    for (;;) {
      const Key key = walk.WaitForKey();
      if (key == kEnter) {
        scan.entry.loop_count = std::string(1, count);
        return;
      }
      if (key == kBackspace) break;
      console.Beep();
    }
    console.WriteAt(kLoopCountRow, kLoopCountColumn, " ");
    // Writing the blank moves the cursor on, so it is put back on the cell for the next digit.
    console.Locate(kLoopCountRow, kLoopCountColumn);
  }
}

void AskDescription(ScanWalk& walk) {
  ScanState& scan = walk.scan;
  Console& console = scan.console();
  walk.Clear();
  console.Locate(15, 8);
  console.PutText("Enter a Description for Entry - " + std::string("  Entry # ") +
                      NumberText(scan.written_count),
                  true);
  console.WriteAt(25, 12, RangeText(scan.entry));
  console.WriteAt(13, 12, "      Write a Scan File:  " + scan.scan_file_name);
  // A comma is harmless in the quoted field; a double quote the line input never takes.
  Session& session = scan.session;
  console.Locate(17, 28);
  scan.entry.description =
      InputLine(console, "Description ", {kMostDescriptionCharacters, false},
                [&] { return PollForKey(session, scan.poll, session.settings.meter_reset_limit); });
}

ScanScreen AfterAppend(ScanWalk& walk) {
  ScanState& scan = walk.scan;
  // A file that has reached kMostScanFileEntries is closed without asking for more, and the action
  // returns to kScanNow so that walk.writing() is false back at the menu.
  if (scan.written_count >= kMostScanFileEntries) {
    scan.file.Close();
    scan.scan_action = ScanAction::kScanNow;
    return ScanScreen::kMenu;
  }
  Console& console = scan.console();
  console.Locate(19, 18);
  console.PutText("Press   -ESC if Done   -Enter to Add More", true);
  for (;;) {
    const Key key = walk.WaitForKey();
    if (key == kEsc) {
      scan.file.Close();
      scan.scan_action = ScanAction::kScanNow;
      return ScanScreen::kMenu;
    }
    if (key == kEnter) {
      // The file stays open and scan_action stays as it is, so the next entry goes to the same
      // file.
      walk.Clear();
      return ScanScreen::kStart;
    }
    // Other keys are passed over without a beep.
  }
}

}  // namespace

ScanScreen WriteEntryScreen(ScanWalk& walk) {
  ScanState& scan = walk.scan;
  // ESC at the mode key leaves entry_counted set, so a second visit for entry 3 still shows 3
  // rather than 4.
  if (!walk.entry_counted) {
    ++scan.written_count;
    walk.entry_counted = true;
  }
  Console& console = scan.console();
  walk.Clear();
  console.WriteAt(13, 31, "Freq Scan & Graph");
  console.Locate(15, 1);
  for (std::string_view line : kModeTableLines) console.PutText(line, true);
  console.WriteAt(25, 10,
                  "          Write a Scan File:  " + scan.scan_file_name + "  Entry # " +
                      NumberText(scan.written_count) + "   ");
  console.WriteAt(22, 12, RangeText(scan.entry));
  // ESC at the mode key goes back through the range test, which this range has passed.
  if (!AskModeKey(walk)) return ScanScreen::kIncrement;
  AskLoopCount(walk);
  AskDescription(walk);
  scan.file.Append(scan.entry);
  // Cleared once the entry is appended, so that the next one raises written_count.
  walk.entry_counted = false;
  return AfterAppend(walk);
}

}  // namespace pelmo
