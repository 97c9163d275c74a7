#pragma once

#include <string_view>

namespace pelmo {

// The answer to rigctld's \dump_state: what this radio can do, as Hamlib's network client reads
// it when it connects (protocol version 1), ending in "done".
std::string_view ShareDumpState();

// The answer to \dump_caps (without its closing code): the same, as a person reads it.
std::string_view ShareDumpCaps();

// The answer to \get_modes: the names the mode requests take, then the filters of each mode.
std::string_view ShareModeList();

}  // namespace pelmo
