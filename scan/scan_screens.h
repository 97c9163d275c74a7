#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "device/key_press.h"
#include "scan/frequency_scan.h"
#include "scan/scan_state.h"

namespace pelmo {

// The screens of the scan menu. Each one runs its own key waits and names the screen that comes
// next, so "back to the scan menu" and "back to the start screen" are plain returns.
enum class ScanScreen {
  kMenu,
  kNamePrompt,
  kView,
  kDeleteConfirmation,
  kFileScanPause,  // the S-pause question before a file scan
  kStart,
  kStop,
  kIncrement,
  kManualQuestions,
  kWriteEntry,
  kLeave,
};

// One call's walk through the screens, on the call's ScanState.
class ScanScreens {
 public:
  ScanScreens(ScanState& scan, const ScanStarters& starters) : scan_(scan), starters_(starters) {}

  // Runs from the scan menu until the operator leaves the scan.
  void Run();

 private:
  // frequency_scan.cpp
  ScanScreen Menu();
  // scan_file_screens.cpp
  ScanScreen NamePrompt();
  ScanScreen View();
  ScanScreen DeleteConfirmation();
  ScanScreen FileScanPause();
  // scan_entry_screens.cpp
  ScanScreen Start();
  ScanScreen Stop();
  ScanScreen Increment();
  ScanScreen ManualQuestions();
  // The S-pause question of both forms: whether the operator answered (ESC: back to the menu).
  bool AskPause(std::string_view disable_line);
  // A Y or N answer ("Y", "y", "N" or "n"); nothing on ESC.
  std::optional<std::string> AskYesNo();
  // scan_write_flow.cpp
  ScanScreen WriteEntry();
  bool AskModeKey();
  void AskLoopCount();
  void AskDescription();
  ScanScreen AfterAppend();

  // The key wait of every screen but the two "press any key" ones: on the scan's own poll state.
  Key WaitForKey();
  void Clear();
  bool writing() const { return scan_.scan_action == ScanAction::kWrite; }
  ScanScreen RunScan(const std::function<ScanEnd(ScanState&)>& start);

  ScanState& scan_;
  const ScanStarters& starters_;
  // The entry being written has been counted in written_count (going back to the increment
  // screen and forward again does not count it twice).
  bool entry_counted_ = false;
};

}  // namespace pelmo
