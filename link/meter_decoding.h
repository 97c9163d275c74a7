#pragma once

#include <optional>
#include <string_view>

namespace pelmo {

// The meter box's text for a reading 0 to 255: watts while transmitting (tx_state 1), S-units
// otherwise. The ranges hold whole numbers only, so an average that falls between two of them
// (5.5) has no text and the box keeps what it showed.
std::optional<std::string_view> MeterScaleText(double value, int tx_state);

// A receive reading at the top of the scale ticks the speaker, unless the sound is off.
bool MeterTicks(double value, int tx_state, int sound_mode);

}  // namespace pelmo
