#pragma once

#include <string>

namespace pelmo {

// A number as the program writes plain numbers (counts, channels, offsets, error numbers): a
// blank or "-", at most seven significant digits with no trailing zeros and no 0 before the
// point of a value below 1 in size, then one blank. 0.5 is " .5 ", -0.25 is "-.25 ".
std::string NumberText(double value);

// The same form without the trailing blank, as main_freq_text keeps the frequency in MHz:
// " 14.25". The contact log stores it with its leading blank.
std::string FrequencyNumberText(double value);

}  // namespace pelmo
