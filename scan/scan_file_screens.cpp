#include "scan/scan_file_screens.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "common/file_name_entry.h"
#include "common/key_wait.h"
#include "device/ascii_text.h"
#include "device/number_text.h"
#include "scan/scan_digits.h"
#include "scan/scan_entry_screens.h"
#include "scan/scan_file.h"

namespace pelmo {

namespace {

// How long the unusable-name message stays up.
constexpr auto kBadNamePause = EmptyCount(190000);
// Rows 14 to 24 hold the view's entries; a newline on row 25 would scroll the status area away.
constexpr int kMostViewedEntries = 11;
constexpr size_t kViewedDescriptionCharacters = 12;
constexpr size_t kScreenColumns = 80;

// The places of the view's increment text and loop count.
constexpr size_t kViewedStepTextCharacters = 4;
constexpr size_t kViewedLoopCountCharacters = 1;

// One entry of the view. A hand-edited file may hold long fields: each is cut to its place, and
// the line at the screen's edge, so each entry keeps to its row.
std::string ViewLine(int number, const ScanEntry& entry) {
  std::string line =
      NumberText(number) + "  From: " + FrequencyText(entry.start_digits) +
      "   TO: " + FrequencyText(entry.stop_digits) +
      "   Inc: " + FieldInPlace(entry.step_text, kViewedStepTextCharacters) +
      "  Loop: " + FieldInPlace(entry.loop_count, kViewedLoopCountCharacters) + "   Desc: " +
      UpperedAscii(
          std::string_view(entry.description)
              .substr(0, std::min(entry.description.size(), kViewedDescriptionCharacters)));
  if (line.size() > kScreenColumns) line.resize(kScreenColumns);
  return line;
}

}  // namespace

ScanScreen NamePromptScreen(ScanWalk& walk) {
  ScanState& scan = walk.scan;
  Console& console = scan.console();
  for (;;) {
    walk.Clear();
    console.Locate(15, 1);
    // With no scan file at all this fails (file not found): the error handler makes the
    // placeholder files and starts the scan again at its menu.
    console.ListFiles("*.SCF");
    const std::optional<std::string> typed = EnterFileName(scan.session, scan.poll);
    if (!typed) return ScanScreen::kMenu;
    // The entry takes name characters only, so every name it gives makes a file name.
    scan.scan_file_name = ScanFileName(*typed).value();
    if (walk.writing()) {
      scan.file.OpenForWriting(scan.scan_file_name);
      scan.written_count = 0;
      walk.entry_counted = false;
      walk.Clear();
      return ScanScreen::kStart;
    }
    if (ScanFileUsable(console, scan.scan_file_name)) {
      return scan.scan_action == ScanAction::kDelete ? ScanScreen::kDeleteConfirmation
                                                     : ScanScreen::kView;
    }
    walk.Clear();
    console.WriteAt(20, 24, " ******* BAD FILE NAME  ********");
    console.Pause(kBadNamePause);
  }
}

ScanScreen ViewScreen(ScanWalk& walk) {
  ScanState& scan = walk.scan;
  Console& console = scan.console();
  scan.file.OpenForReading(scan.scan_file_name);
  walk.Clear();
  console.WriteAt(13, 26, "VIEW: Scan File Name: " + scan.scan_file_name);
  console.Locate(14, 1);
  int viewed = 0;
  while (viewed < kMostViewedEntries) {
    const std::optional<ScanEntry> entry = scan.file.ReadNext();
    if (!entry) break;
    console.PutText(ViewLine(viewed, *entry), true);
    ++viewed;
  }
  console.WriteAt(25, 1,
                  " D=DEL, S=Scan This File  V=View Another | Any Other Key - Return To Scan Menu");
  if (viewed == 0) {
    scan.file.Close();
    console.Locate(18, 17);
    console.PutText("BAD FILE NAME !  - Press Any Key to Continue -", true);
    WaitForCharKey(console);
    return ScanScreen::kMenu;
  }
  const Key key = walk.WaitForKey();
  if (key == 'D' || key == 'd') {
    scan.scan_action = ScanAction::kDelete;
    return ScanScreen::kDeleteConfirmation;
  }
  scan.file.Close();
  if (key == 'S' || key == 's') {
    scan.wait_answer.clear();
    scan.scan_action = ScanAction::kScanFromFile;
    return ScanScreen::kFileScanPause;
  }
  if (key == 'V' || key == 'v') {
    scan.scan_action = ScanAction::kView;
    return ScanScreen::kNamePrompt;
  }
  scan.scan_action = ScanAction::kScanNow;
  return ScanScreen::kMenu;
}

ScanScreen DeleteConfirmationScreen(ScanWalk& walk) {
  ScanState& scan = walk.scan;
  Console& console = scan.console();
  walk.Clear();
  console.Locate(19, 25);
  console.PutText("Delete " + scan.scan_file_name + " ( Y or N ) ?", true);
  for (;;) {
    const Key key = walk.WaitForKey();
    if (key == 'Y' || key == 'y') {
      scan.file.Close();
      DeleteScanFile(console, scan.scan_file_name);
      scan.scan_action = ScanAction::kScanNow;
      return ScanScreen::kMenu;
    }
    if (key == 'N' || key == 'n') {
      scan.scan_action = ScanAction::kScanNow;
      return ScanScreen::kMenu;
    }
    console.Beep();
  }
}

ScanScreen FileScanPauseScreen(ScanWalk& walk) {
  walk.Clear();
  if (!AskPause(walk, "      Press ENTER to Disable Pause")) return ScanScreen::kMenu;
  walk.Clear();
  return walk.RunScan(walk.starters.file);
}

}  // namespace pelmo
