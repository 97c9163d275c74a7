#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "device/ascii_text.h"
#include "link/number_text.h"
#include "operator/key_codes.h"
#include "operator/key_wait.h"
#include "scan/scan_digits.h"
#include "scan/scan_file.h"
#include "scan/scan_screens.h"

namespace pelmo {

namespace {

constexpr int kNameRow = 13;
// Name character k (1 to 8) shows at this column plus k.
constexpr int kNameColumnBefore = 42;
// The unusable-name message stays up for this many empty passes.
constexpr long kBadNamePasses = 190000;
// Rows 14 to 24 hold the view's entries; a newline on row 25 would scroll the status area away.
constexpr int kMostViewedEntries = 11;
constexpr size_t kViewedDescriptionCharacters = 12;
constexpr size_t kScreenColumns = 80;

// One entry of the view. A hand-edited file may hold long fields: the line is cut at the screen's
// edge, so each entry keeps to its row.
std::string ViewLine(int number, const ScanEntry& entry) {
  std::string line = NumberText(number) + "  From: " + FrequencyText(entry.start_digits) +
                     "   TO: " + FrequencyText(entry.stop_digits) + "   Inc: " + entry.step_text +
                     "  Loop: " + entry.loop_count + "   Desc: " +
                     UpperedAscii(std::string_view(entry.description)
                                      .substr(0, std::min(entry.description.size(),
                                                          kViewedDescriptionCharacters)));
  if (line.size() > kScreenColumns) line.resize(kScreenColumns);
  return line;
}

}  // namespace

ScanScreen ScanScreens::NamePrompt() {
  Console& console = scan_.console();
  for (;;) {
    Clear();
    console.Locate(15, 1);
    // With no scan file at all this fails (file not found): the error handler makes the
    // placeholder files and starts the scan again at its menu.
    console.ListFiles("*.SCF");
    console.Locate(kNameRow, 5);
    console.PutText("Enter File Name (without extention) >", true);
    const std::optional<std::string> name = ReadName();
    if (!name) return ScanScreen::kMenu;
    scan_.scan_file_name = *name;
    if (writing()) {
      scan_.file.OpenForWriting(scan_.scan_file_name);
      scan_.written_count = 0;
      entry_counted_ = false;
      Clear();
      return ScanScreen::kStart;
    }
    if (ScanFileUsable(console, scan_.scan_file_name)) {
      return scan_.scan_action == ScanAction::kDelete ? ScanScreen::kDeleteConfirmation
                                                      : ScanScreen::kView;
    }
    Clear();
    console.WriteAt(20, 24, " ******* BAD FILE NAME  ********");
    console.Pause(kBadNamePasses);
  }
}

// Up to eight name characters; nothing when the operator goes back to the menu with ESC.
std::optional<std::string> ScanScreens::ReadName() {
  Console& console = scan_.console();
  std::string typed;
  for (;;) {
    const char key = WaitForKey();
    if (key == kEsc) return std::nullopt;
    const bool have_first = !typed.empty();
    if (have_first && key == kEnter) return ScanFileName(typed);
    if (have_first && key == kBackspace) {
      const int column = kNameColumnBefore + static_cast<int>(typed.size());
      typed.pop_back();
      console.WriteAt(kNameRow, column, " ");
      console.Locate(kNameRow, column);
      continue;
    }
    const std::optional<char> name_character = ScanNameCharacter(key);
    if (name_character && typed.size() < kMostScanNameCharacters) {
      typed += *name_character;
      console.WriteAt(kNameRow, kNameColumnBefore + static_cast<int>(typed.size()),
                      std::string(1, *name_character));
      continue;
    }
    console.Beep();
  }
}

ScanScreen ScanScreens::View() {
  Console& console = scan_.console();
  scan_.file.OpenForReading(scan_.scan_file_name);
  Clear();
  console.WriteAt(13, 26, "VIEW: Scan File Name: " + scan_.scan_file_name);
  console.Locate(14, 1);
  int viewed = 0;
  while (viewed < kMostViewedEntries) {
    const std::optional<ScanEntry> entry = scan_.file.ReadNext();
    if (!entry) break;
    console.PutText(ViewLine(viewed, *entry), true);
    ++viewed;
  }
  console.WriteAt(25, 1,
                  " D=DEL, S=Scan This File  V=View Another | Any Other Key - Return To Scan Menu");
  if (viewed == 0) {
    scan_.file.Close();
    console.Locate(18, 17);
    console.PutText("BAD FILE NAME !  - Press Any Key to Continue -", true);
    WaitForCharKey(console);
    return ScanScreen::kMenu;
  }
  const char key = WaitForKey();
  if (key == 'D' || key == 'd') {
    scan_.scan_action = ScanAction::kDelete;
    return ScanScreen::kDeleteConfirmation;
  }
  scan_.file.Close();
  if (key == 'S' || key == 's') {
    scan_.wait_answer.clear();
    scan_.scan_action = ScanAction::kScanFromFile;
    return ScanScreen::kFileScanPause;
  }
  if (key == 'V' || key == 'v') {
    scan_.scan_action = ScanAction::kView;
    return ScanScreen::kNamePrompt;
  }
  scan_.scan_action = ScanAction::kScanNow;
  return ScanScreen::kMenu;
}

ScanScreen ScanScreens::DeleteConfirmation() {
  Console& console = scan_.console();
  Clear();
  console.Locate(19, 25);
  console.PutText("Delete " + scan_.scan_file_name + " ( Y or N ) ?", true);
  for (;;) {
    const char key = WaitForKey();
    if (key == 'Y' || key == 'y') {
      scan_.file.Close();
      DeleteScanFile(console, scan_.scan_file_name);
      scan_.scan_action = ScanAction::kScanNow;
      return ScanScreen::kMenu;
    }
    if (key == 'N' || key == 'n') {
      scan_.scan_action = ScanAction::kScanNow;
      return ScanScreen::kMenu;
    }
    console.Beep();
  }
}

ScanScreen ScanScreens::FileScanPause() {
  Clear();
  if (!AskPause("      Press ENTER to Disable Pause")) return ScanScreen::kMenu;
  Clear();
  return RunScan(starters_.file);
}

}  // namespace pelmo
