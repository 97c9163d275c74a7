#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sim/radio_model.h"

namespace pelmo::sim {

// The simulator's saved state, a plain text file; StateText writes a header that explains the
// format to whoever opens the file. In short: one setting a line, "#" starts a comment,
//   vfo_a freq_10hz=1419500 mode=1 filter=0 rx_clarifier=0 tx_clarifier=0 offset_10hz=0 shift=0
//   vfo_b ... (same fields)       memory_tune ... (same fields: a recalled channel being tuned)
//   dial vfo|memory|memory_tune   channel 1 (1 to 99)
//   dual 0|1   split 0|1   main_lock 0|1   sub_lock 0|1   keypad 0|1
//   memory 7,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0   (channel, then the 16 record bytes, the same
//                                                    numbers as a line of a memory file)
// Whatever a file leaves out keeps its value from `base`. Transmit and the tuner are not kept.
std::string StateText(const RadioState& state);

struct StateParse {
  std::optional<RadioState> state;
  std::string error;  // "line N: what is wrong" when state is empty
};
StateParse ParseState(std::string_view text, const RadioState& base = StartState());

}  // namespace pelmo::sim
