/*
 * Runs the scan menus as a state machine: each screen function does its work and returns the next
 * screen, and RunScanMenus loops until one returns kLeave. The screens share one ScanState through
 * the walk, so the file, the typed range and the chosen action carry over from screen to screen.
 * FrequencyScan makes a new ScanState for each call.
 */
#include "scan/frequency_scan.h"

#include <array>
#include <string_view>

#include "common/key_table.h"
#include "common/title_box.h"
#include "device/key_press.h"
#include "scan/scan_entry_screens.h"
#include "scan/scan_file_screens.h"
#include "scan/scan_graph.h"
#include "scan/scan_screens.h"
#include "scan/scan_write_flow.h"

namespace pelmo {

namespace {

// The box around the main VFO stays red while the menu waits.
constexpr int kMenuBoxColour = kBoxRed;

struct MenuRow {
  int row;
  std::string_view text;
};

constexpr std::array<MenuRow, 3> kMenuRows = {{
    {16, " F  - Scan From File                    W  - Write a Scan File"},
    {18, " V  - View Scan File                    D  - Delete a Scan File"},
    {20, " S  - Scan Now                         ESC - EXIT "},
}};

struct MenuKey {
  Key key;
  Key other_case;
  ScanAction action;
  ScanScreen next;
};

// Four of these keys lead to the same name prompt, so scan_action is what records which of them
// was chosen. S needs no file name and goes directly to the start frequency.
constexpr std::array<MenuKey, 5> kMenuKeys = {{
    {'F', 'f', ScanAction::kScanFromFile, ScanScreen::kNamePrompt},
    {'W', 'w', ScanAction::kWrite, ScanScreen::kNamePrompt},
    {'V', 'v', ScanAction::kView, ScanScreen::kNamePrompt},
    {'D', 'd', ScanAction::kDelete, ScanScreen::kNamePrompt},
    {'S', 's', ScanAction::kScanNow, ScanScreen::kStart},
}};

ScanScreen MenuScreen(ScanWalk& walk) {
  ScanState& scan = walk.scan;
  Console& console = scan.console();
  walk.Clear();
  WriteTitleBox(console, "        FREQ SCAN       ", "            &           ",
                "          GRAPH         ");
  for (const MenuRow& row : kMenuRows) console.WriteAt(row.row, 8, row.text);
  DrawTopBox(console, kMenuBoxColour);
  // Every way back to the menu closes the file in use; a write in progress keeps the entries
  // completed so far.
  scan.file.Close();
  // The action of the previous round is dropped here, so it does not outlast a return to the menu.
  scan.scan_action = ScanAction::kScanNow;
  for (;;) {
    const Key key = walk.WaitForKey();
    if (key == kEsc) return ScanScreen::kLeave;
    if (const MenuKey* row = FindKeyRow(kMenuKeys, key)) {
      scan.scan_action = row->action;
      return row->next;
    }
    console.Beep();
  }
}

}  // namespace

void FrequencyScan(Session& session) {
  ScanState scan(session);
  // Default-built starters hold StartManualScan and StartFileScan.
  RunScanMenus(scan, ScanStarters{});
}

void RunScanMenus(ScanState& scan, const ScanStarters& starters) {
  ScanWalk walk{.scan = scan, .starters = starters};
  ScanScreen screen = ScanScreen::kMenu;
  while (screen != ScanScreen::kLeave) {
    switch (screen) {
      case ScanScreen::kMenu:
        screen = MenuScreen(walk);
        break;
      case ScanScreen::kNamePrompt:
        screen = NamePromptScreen(walk);
        break;
      case ScanScreen::kView:
        screen = ViewScreen(walk);
        break;
      case ScanScreen::kDeleteConfirmation:
        screen = DeleteConfirmationScreen(walk);
        break;
      case ScanScreen::kFileScanPause:
        screen = FileScanPauseScreen(walk);
        break;
      case ScanScreen::kStart:
        screen = StartScreen(walk);
        break;
      case ScanScreen::kStop:
        screen = StopScreen(walk);
        break;
      case ScanScreen::kIncrement:
        screen = IncrementScreen(walk);
        break;
      case ScanScreen::kManualQuestions:
        screen = ManualQuestionsScreen(walk);
        break;
      case ScanScreen::kWriteEntry:
        screen = WriteEntryScreen(walk);
        break;
      // The loop condition keeps this case from being reached; it is listed because the switch has
      // no default.
      case ScanScreen::kLeave:
        break;
    }
  }
  // The loop accepts kLeave from any screen, not just from the menu, which closes the file itself,
  // so the file is closed here as well.
  scan.file.Close();
  walk.Clear();
}

}  // namespace pelmo
