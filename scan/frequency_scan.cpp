#include "scan/frequency_scan.h"

#include <array>
#include <string_view>

#include "common/key_table.h"
#include "common/key_wait.h"
#include "common/title_box.h"
#include "device/key_press.h"
#include "operator/clear_lower_area.h"
#include "scan/scan_graph.h"
#include "scan/scan_screens.h"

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

constexpr std::array<MenuKey, 5> kMenuKeys = {{
    {'F', 'f', ScanAction::kScanFromFile, ScanScreen::kNamePrompt},
    {'W', 'w', ScanAction::kWrite, ScanScreen::kNamePrompt},
    {'V', 'v', ScanAction::kView, ScanScreen::kNamePrompt},
    {'D', 'd', ScanAction::kDelete, ScanScreen::kNamePrompt},
    {'S', 's', ScanAction::kScanNow, ScanScreen::kStart},
}};

}  // namespace

void FrequencyScan(Session& session) {
  ScanState scan(session);
  RunScanMenus(scan, ScanStarters{});
}

void RunScanMenus(ScanState& scan, const ScanStarters& starters) {
  ScanScreens(scan, starters).Run();
}

void ScanScreens::Run() {
  ScanScreen screen = ScanScreen::kMenu;
  while (screen != ScanScreen::kLeave) {
    switch (screen) {
      case ScanScreen::kMenu:
        screen = Menu();
        break;
      case ScanScreen::kNamePrompt:
        screen = NamePrompt();
        break;
      case ScanScreen::kView:
        screen = View();
        break;
      case ScanScreen::kDeleteConfirmation:
        screen = DeleteConfirmation();
        break;
      case ScanScreen::kFileScanPause:
        screen = FileScanPause();
        break;
      case ScanScreen::kStart:
        screen = Start();
        break;
      case ScanScreen::kStop:
        screen = Stop();
        break;
      case ScanScreen::kIncrement:
        screen = Increment();
        break;
      case ScanScreen::kManualQuestions:
        screen = ManualQuestions();
        break;
      case ScanScreen::kWriteEntry:
        screen = WriteEntry();
        break;
      case ScanScreen::kLeave:
        break;
    }
  }
  scan_.file.Close();
  Clear();
}

ScanScreen ScanScreens::Menu() {
  Console& console = scan_.console();
  Clear();
  WriteTitleBox(console, "        FREQ SCAN       ", "            &           ",
                "          GRAPH         ");
  for (const MenuRow& row : kMenuRows) console.WriteAt(row.row, 8, row.text);
  DrawTopBox(console, kMenuBoxColour);
  // Every way back to the menu closes the file in use; a write in progress keeps the entries
  // completed so far.
  scan_.file.Close();
  scan_.scan_action = ScanAction::kScanNow;
  for (;;) {
    const Key key = WaitForKey();
    if (key == kEsc) return ScanScreen::kLeave;
    if (const MenuKey* row = FindKeyRow(kMenuKeys, key)) {
      scan_.scan_action = row->action;
      return row->next;
    }
    console.Beep();
  }
}

Key ScanScreens::WaitForKey() {
  return PollForKey(scan_.session, scan_.poll, scan_.session.settings.meter_reset_limit);
}

void ScanScreens::Clear() { ClearLowerArea(scan_.console(), scan_.graph.scan_graph_x); }

ScanScreen ScanScreens::RunScan(const std::function<ScanEnd(ScanState&)>& start) {
  return start(scan_) == ScanEnd::kLeaveScan ? ScanScreen::kLeave : ScanScreen::kMenu;
}

}  // namespace pelmo
