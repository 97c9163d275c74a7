#pragma once

#include "device/console.h"
#include "link/station.h"

namespace pelmo {

// The program: title screen, configuration, radio link and identification, then the main loop.
// It never returns; the program ends by throwing ProgramEnd (quit, link error screen, stop).
[[noreturn]] void RunProgram(Station& station);

// The title screen on the plain text screen, dark blue on white.
void ShowTitleScreen(Console& console);

}  // namespace pelmo
