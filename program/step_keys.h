#pragma once

#include "link/station.h"

namespace pelmo {

// Defines the six step keys (Ins, Del, Home, End, PgUp, PgDn of the cursor block) as key events
// in slots 15 to 20. They stay disabled until EnableStepKeys; then, wherever the program is,
// a press sends its frequency-step frames at the next exchange boundary and changes nothing
// else.
void DefineStepKeys(Station& station);
void EnableStepKeys(Console& console);

}  // namespace pelmo
