#pragma once

#include "link/poll_state.h"
#include "link/station.h"

namespace pelmo {

// Switches the radio between receive and transmit (command 0x0F) and relabels the meter box for
// the new direction. The direction comes from `transmitting` (the main loop's or a scan's), which
// the status update keeps in step with the radio's own flags. The tones sound unless the sound
// is off.
void TransmitToggle(Station& station, bool& transmitting, SoundMode sound_mode);

}  // namespace pelmo
