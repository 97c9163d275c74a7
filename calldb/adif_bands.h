#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmo {

// The ADIF band of a frequency in MHz, from the bands the FT-1000D reaches (2190m to 10m); none
// outside every band.
std::optional<std::string_view> BandOfFrequency(double freq_mhz);

// A band name of ADIF's list, of any band ("20m", "70CM"), in lower case as ADIF writes them;
// none for another text.
std::optional<std::string> AdifBandName(std::string_view text);

}  // namespace pelmo
