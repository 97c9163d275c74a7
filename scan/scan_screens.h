#pragma once

#include <functional>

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

// One call's walk through the screens, on the call's ScanState: what every screen uses. The
// screens themselves are the functions of scan_file_screens.h, scan_entry_screens.h and
// scan_write_flow.h; the menu and the walk's loop are in frequency_scan.cpp.
struct ScanWalk {
  ScanState& scan;
  const ScanStarters& starters;
  // The entry being written has been counted in written_count (going back to the increment
  // screen and forward again does not count it twice).
  bool entry_counted = false;

  // The key wait of every screen but the two "press any key" ones: on the scan's own poll state.
  Key WaitForKey();
  void Clear();
  bool writing() const { return scan.scan_action == ScanAction::kWrite; }
  // Runs the scan from its start and names the screen it ends on.
  ScanScreen RunScan(const std::function<ScanEnd(ScanState&)>& start);
};

}  // namespace pelmo
