#pragma once

#include "link/station.h"

namespace pelmo {

// Switches the radio between receive and transmit (command 0x0F) and relabels the meter box for
// the new direction. The direction comes from tx_state, which the status update keeps in step
// with the radio's own flags.
void TransmitToggle(Station& station, int& tx_state, int sound_mode);

}  // namespace pelmo
