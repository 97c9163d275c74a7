#pragma once

#include "link/station.h"

namespace pelmo {

// The "+" and "-" keys: the caller has taken the first press. A second press within 0.185 s and
// a third within 0.5 s of the first make 1, 10 or 25 fine steps of 10 Hz on the main VFO.
void FineTuneUp(Station& station);
void FineTuneDown(Station& station);

}  // namespace pelmo
