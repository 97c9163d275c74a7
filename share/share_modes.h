#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/command_set.h"
#include "share/share_protocol.h"

namespace pelmo {

// The radio's modes and filters as Hamlib names and measures them.

// The mode of a VFO's record by Hamlib's name ("None" for a mode byte the radio never reports).
std::string ShareModeName(const VfoReading& vfo);
// The width its filter passes, in Hz.
int SharePassbandHz(const VfoReading& vfo);
// The frames that set a mode (by any of Hamlib's names for it) and a passband on the VFO:
// passband 0 the mode's normal filter, -1 the filter as it is, another the narrowest filter that
// passes it. None for a mode the radio does not have or a passband below -1.
std::optional<std::vector<Frame>> ShareModeFrames(std::string_view name, double width, Vfo vfo);

}  // namespace pelmo
