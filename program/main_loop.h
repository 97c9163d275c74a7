#pragma once

#include "common/session.h"
#include "device/console.h"
#include "program/error_handler.h"

namespace pelmo {

// The main loop from its start-up entry (after the radio has identified itself): start command,
// step keys enabled, the main screen, then poll and dispatch one key at a time. It ends only
// through the quit question or a failure that ends the program (both throw ProgramEnd).
[[noreturn]] void MainLoop(Session& session, ErrorHandler& errors);

// The main menu in the lower area, written on every pass while it is shown.
void WriteMainMenu(Console& console);

}  // namespace pelmo
