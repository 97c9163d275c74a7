#pragma once

#include "scan/scan_screens.h"

namespace pelmo {

// The rest of an entry of a scan file being written, once its range is typed: the mode key, the
// loop count and the description; then the entry is appended and the operator adds another or
// goes back to the menu (so does a full file). ESC at the mode key goes back to the increment.
ScanScreen WriteEntryScreen(ScanWalk& walk);

}  // namespace pelmo
