#pragma once

#include <string_view>

namespace pelmo {

// The answer to rigctld's \dump_state: what this radio can do, as Hamlib's network client reads
// it when it connects (protocol version 1), ending in "done".
std::string_view ShareDumpState();

}  // namespace pelmo
