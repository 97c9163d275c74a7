#pragma once

#include "operator/session.h"

namespace pelmo {

// The set-up dialog of the title screen, which writes VOLK.CFG. It runs before the radio link is
// opened, so it uses only the console.
void SetupDialog(Session& session);

}  // namespace pelmo
