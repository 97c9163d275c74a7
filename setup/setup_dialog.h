#pragma once

#include "common/session.h"

namespace pelmo {

// The set-up dialog of the title screen: shows the settings VOLK.CFG holds, asks the four
// questions again key by key, and writes VOLK.CFG anew when the operator says Y. It returns on Y
// or N; ESC at any question, or Q at the save question, ends the program (ProgramEnd, exit code
// 0). It runs before the radio link is opened, so it uses only the console, and it leaves the
// session's settings alone: start-up reads the file after it.
void SetupDialog(Session& session);

}  // namespace pelmo
