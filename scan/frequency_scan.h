#pragma once

#include <functional>

#include "common/session.h"
#include "scan/scan_engine.h"
#include "scan/scan_state.h"

namespace pelmo {

// The * key: the scan menu, the scans over typed or stored ranges and their S-meter graph.
// Polls on a state of its own with the main loop's meter reset limit; may change the sound
// option for its own sake (the main loop restores it).
void FrequencyScan(Session& session);

// The two ways into the running scan, once the menus have set the range and the options.
struct ScanStarters {
  std::function<ScanEnd(ScanState&)> manual = StartManualScan;
  std::function<ScanEnd(ScanState&)> file = StartFileScan;
};

// The scan menu and its screens on one call's state, until the operator leaves: FrequencyScan
// with the running scan handed in, so the menus can be driven on their own.
void RunScanMenus(ScanState& scan, const ScanStarters& starters);

}  // namespace pelmo
