#pragma once

#include "scan/scan_engine.h"
#include "scan/scan_state.h"

namespace pelmo {

// The S-pause: 60 polls on the frequency unless a key comes first.
ScanNext SPause(ScanState& scan);

// The wait screen: polls until the operator continues or leaves; transmit, tuner, fine tuning
// and the scan's own sound toggle meanwhile.
ScanNext WaitScreen(ScanState& scan);

}  // namespace pelmo
