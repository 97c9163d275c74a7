#include "scan/scan_state.h"

namespace pelmo {

// Not built yet: the scan menus come back to their menu at once.
ScanEnd StartManualScan(ScanState&) { return ScanEnd::kBackToMenu; }
ScanEnd StartFileScan(ScanState&) { return ScanEnd::kBackToMenu; }

}  // namespace pelmo
