#pragma once

#include <string_view>

#include "common/session.h"
#include "device/console.h"
#include "link/station.h"

namespace pelmo {

// The program's title as the title screen shows it (a window's title bar shows it too).
inline constexpr std::string_view kTitleText = " PELMO - C.A.T.  System Control v1.0b";

// The program: title screen, configuration, radio link and identification, then the main loop.
// It never returns; the program ends by throwing ProgramEnd (quit, link error screen, stop, a
// signal). Whatever way it ends, a radio still transmitting is switched to receive first; so it is
// before the process stops (SIGTSTP).
[[noreturn]] void RunProgram(Station& station);

// The title screen on the plain text screen, dark blue on white.
void ShowTitleScreen(Console& console);
// Keeps the four configuration texts and sets the meter's reset limit from the second.
void TakeConfiguration(const ConfigFields& fields, Settings& settings);
// Waits on the title screen for S (the set-up dialog, then returns) or Enter; other keys beep.
// Extended keys pass silently: the step keys are not live yet.
void TitleKeyWait(Session& session);

}  // namespace pelmo
