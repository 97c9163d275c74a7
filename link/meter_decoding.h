#pragma once

#include <optional>
#include <string_view>

#include "link/poll_state.h"

namespace pelmo {

// The meter box's text for a reading 0 to 255: watts while transmitting, S-units
// otherwise. The ranges hold whole numbers only, so an average that falls between two of them
// (5.5) has no text and the box keeps what it showed.
std::optional<std::string_view> MeterScaleText(double value, bool transmitting);

// The receive reading as the box shows it, in dB over S9 (S9 is 0, S0 -54, "9 +20 db" 20);
// none where the box has no text.
std::optional<int> MeterStrengthDb(double value);

// A receive reading at the top of the scale ticks the speaker, unless the sound is off.
bool MeterTicks(double value, bool transmitting, SoundMode sound_mode);

}  // namespace pelmo
