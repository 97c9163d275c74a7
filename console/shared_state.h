#pragma once

#include <string>

#include "link/poll_step.h"

namespace pelmo {

// The shared state of the main loop, handed by reference to the functions it calls.
struct SharedState {
  int sound_mode = 1;
  double meter_reset_limit = 0;
  // tx_state, the meter variables, the pass counters, main_freq_text and main_mode_text.
  PollState poll;
  int lower_display = 0;
  int graph_x = 0;
  int lock_state = 0;
  int f8_level = 12;
  int loop_action = 0;
  int dummy_files_made = 0;
  int mode_select_flag = 0;
  std::string config_com_port;
  std::string config_meter_reset;
  std::string config_voice;
  std::string config_sam;
};

}  // namespace pelmo
