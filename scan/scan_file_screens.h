#pragma once

#include "scan/scan_screens.h"

namespace pelmo {

// The scan menu's file screens. Each shows its screen, waits for the operator and names the
// screen that comes next.

// The listing of the scan files and the entry of a name, for every menu key but S: a write
// opens the file and goes on to the start screen; the others check the file and go on to its
// view, or for D to the delete question.
ScanScreen NamePromptScreen(ScanWalk& walk);
// The first entries of the file, and the keys to delete it, scan it or view another.
ScanScreen ViewScreen(ScanWalk& walk);
// "Delete ... ( Y or N ) ?"; either answer goes back to the menu.
ScanScreen DeleteConfirmationScreen(ScanWalk& walk);
// The S-pause question before a file scan, then the scan.
ScanScreen FileScanPauseScreen(ScanWalk& walk);

}  // namespace pelmo
