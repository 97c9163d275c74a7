#pragma once

#include "console/config_file.h"
#include "console/shared_state.h"
#include "device/console.h"
#include "link/station.h"

namespace pelmo {

// The program: title screen, configuration, radio link and identification, then the main loop.
// It never returns; the program ends by throwing ProgramEnd (quit, link error screen, stop).
[[noreturn]] void RunProgram(Station& station);

// The title screen on the plain text screen, dark blue on white.
void ShowTitleScreen(Console& console);
// Keeps the four configuration texts and sets the meter's reset limit from the second.
void TakeConfiguration(const ConfigFields& fields, SharedState& state);
// Waits on the title screen for S (the set-up dialog, then returns) or Enter; other keys beep.
// Extended keys pass silently: the step keys are not live yet.
void TitleKeyWait(Console& console);

}  // namespace pelmo
