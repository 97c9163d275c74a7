#pragma once

#include <string_view>

#include "scan/scan_screens.h"

namespace pelmo {

// The screens that take a range, for a scan now and for each entry of a file being written.
// Each shows its screen, waits for the operator and names the screen that comes next.

// The start frequency, digit by digit.
ScanScreen StartScreen(ScanWalk& walk);
// The stop frequency; a start above it is refused and typed again.
ScanScreen StopScreen(ScanWalk& walk);
// The increment; then the write of the entry or the questions of a scan now.
ScanScreen IncrementScreen(ScanWalk& walk);
// The mode, the loop, the wait and the S-pause questions of a scan now, then the scan.
ScanScreen ManualQuestionsScreen(ScanWalk& walk);

// The S-pause question of both forms: whether the operator answered (ESC: back to the menu).
bool AskPause(ScanWalk& walk, std::string_view disable_line);

}  // namespace pelmo
