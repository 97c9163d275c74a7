#pragma once

#include <string>

#include "device/console.h"
#include "link/poll_state.h"
#include "link/radio_link.h"
#include "link/station.h"

namespace pelmo {

// What the lower area (rows 13 to 25) of the main screen shows between functions. The numbers
// are the ones the program has always kept for it.
enum class LowerDisplay : int { kMainMenu = 0, kSGraph = 1 };

// What the main loop does after a key's action.
enum class LoopAction : int { kKeepPolling = 0, kRedraw = 1, kQuitQuestion = 2 };

// The four fields of VOLK.CFG, kept as the texts they are: config_com_port, config_meter_reset,
// config_voice and config_sam.
struct ConfigFields {
  std::string com_port;
  std::string meter_reset;
  std::string voice;
  std::string sam;
};

// What the operator chose, at start-up and with the "!" key.
struct Settings {
  SoundMode sound_mode = SoundMode::kBeep;
  // The configuration's meter reset value times ten: the meter's average and peak are thinned
  // after this many passes.
  double meter_reset_limit = 0;
  ConfigFields config;
};

// The main screen's lower area between functions.
struct LowerArea {
  LowerDisplay lower_display = LowerDisplay::kMainMenu;
  // The next S-graph column, 0 to 604.
  int graph_x = 0;
};

// Everything the program's functions share, owned by the main loop and handed to every function
// it calls: the station (console and radio link), the settings, the main loop's poll state and
// the lower area, and the few records the main loop keeps for itself. A function that polls on a
// state of its own keeps a private PollState and leaves `poll` alone, so the main screen's
// average, peak and pass rhythm go on undisturbed.
struct Session {
  explicit Session(Station& station_in) : station(station_in) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Console& console() { return station.console; }
  RadioLink& link() { return station.link; }

  Station& station;
  Settings settings;
  PollState poll;
  LowerArea lower;
  // The program's own record of the dial lock (L locks, L again unlocks); the lock display comes
  // from the radio's flags instead.
  bool lock_state = false;
  // The level sent with command 0xF8 by the < and > keys, 0 to 19.
  int f8_level = 12;
  LoopAction loop_action = LoopAction::kKeepPolling;
  // The error handler made the placeholder files DUMMY.SCF and DUMMY.MEM.
  bool dummy_files_made = false;
};

}  // namespace pelmo
