#pragma once

#include "device/console.h"

namespace pelmo {

// The set-up dialog of the title screen, which writes VOLK.CFG. It runs before the radio link is
// opened.
void SetupDialog(Console& console);

}  // namespace pelmo
