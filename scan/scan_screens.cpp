/*
 * Shared helpers of the scan's screens; a scan that ends with kLeaveScan leads to kLeave, and any
 * other end leads back to kMenu.
 */
#include "scan/scan_screens.h"

#include "common/key_wait.h"
#include "operator/clear_lower_area.h"

namespace pelmo {

Key ScanWalk::WaitForKey() {
  return PollForKey(scan.session, scan.poll, scan.session.settings.meter_reset_limit);
}

void ScanWalk::Clear() { ClearLowerArea(scan.console(), scan.graph.scan_graph_x); }

ScanScreen ScanWalk::RunScan(const std::function<ScanEnd(ScanState&)>& start) {
  return start(scan) == ScanEnd::kLeaveScan ? ScanScreen::kLeave : ScanScreen::kMenu;
}

}  // namespace pelmo
