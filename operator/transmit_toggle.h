#pragma once

#include "link/poll_state.h"
#include "link/station.h"

namespace pelmo {

// Switches the radio between receive and transmit (command 0x0F) and relabels the meter box for
// the new direction. The direction comes from the radio link, which knows whether the radio
// transmits whoever keyed it (any loop of the program, a sharing program, the radio's own
// flags). The tones sound unless the sound is off.
void TransmitToggle(Station& station, SoundMode sound_mode);

// A loop that tunes the radio calls this before each tuning frame: a transmitting radio is
// switched to receive first (TransmitToggle, tones and labels included); otherwise nothing.
void UnkeyBeforeTuning(Station& station, SoundMode sound_mode);

}  // namespace pelmo
