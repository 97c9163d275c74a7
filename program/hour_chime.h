#pragma once

#include "device/console.h"

namespace pelmo {

// On the full hour: four tones, then the hour (on a 12-hour dial, 0 at midnight) and "oclock"
// spoken through the voice-file player. The main loop calls it on every pass while the sound
// option is Voice, so it sounds again on every pass that still falls in second 0.
void HourChime(Console& console);

}  // namespace pelmo
