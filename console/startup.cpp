/*
 * Takes the program from the title screen to the main loop. RunProgram owns the SharedState and
 * the error handler that the later steps use; it shows the title, waits for Enter or S, then loads
 * the configuration, opens the link and identifies the radio before MainLoop takes over. The order
 * matters: the set-up dialog may write the configuration that is read next, and the radio can
 * identify itself only over an open link.
 */
#include "console/startup.h"

#include <string>

#include "console/config_file.h"
#include "console/error_handler.h"
#include "console/main_loop.h"
#include "console/setup_dialog.h"
#include "console/shared_state.h"
#include "console/step_keys.h"

namespace pelmo {

namespace {

constexpr char kEnter = 13;

std::string StationDirText(const Console& console) { return console.station_dir().string(); }

// Reads VOLK.CFG and opens the port it names. Without a file, or without a port in it, there is
// no link to open: the link error screen ends the program and the message below it says why.
void LoadConfiguration(Station& station, SharedState& state) {
  Console& console = station.console;
  const std::optional<ConfigFields> fields = ReadConfigFile(console);
  if (!fields) {
    console.Beep();
    station.link.ShowLinkError("pelmo: the station directory " + StationDirText(console) +
                               " holds no VOLK.CFG; press S on the title screen to write one");
  }
  // Reached only with a value in fields, since ShowLinkError above ends the program.
  TakeConfiguration(*fields, state);
  if (state.config_com_port.empty()) {
    console.Beep();
    station.link.ShowLinkError("pelmo: VOLK.CFG in " + StationDirText(console) +
                               " names no COM port; press S on the title screen to write one");
  }
  station.link.OpenLink(state.config_com_port);
}

}  // namespace

void TakeConfiguration(const ConfigFields& fields, SharedState& state) {
  state.config_com_port = fields.com_port;
  state.config_meter_reset = fields.meter_reset;
  state.config_voice = fields.voice;
  state.config_sam = fields.sam;
  // The text counts in tens of passes: "3" gives a limit of 30.
  state.meter_reset_limit = LeadingNumber(fields.meter_reset) * 10;
}

void TitleKeyWait(Console& console) {
  for (;;) {
    const std::string key = console.PollKey();
    // An empty text, meaning no key yet, also lands here, so the loop spins until one comes.
    if (key.size() != 1) continue;
    if (key[0] == 'S' || key[0] == 's') {
      SetupDialog(console);
      return;
    }
    if (key[0] == kEnter) return;
    console.Beep();
  }
}

void ShowTitleScreen(Console& console) {
  console.SetColor(1, 15);
  console.ClearScreen();
  console.WriteAt(8, 23, " PELMO - C.A.T.  System Control v1.0b");
  console.WriteAt(11, 31, " Yeasu FT - 1000/&D ");
  console.WriteAt(20, 17, " Press   S   to Set-Up   or   Enter  to Continue ");
}

void RunProgram(Station& station) {
  Console& console = station.console;
  SharedState state;
  DefineStepKeys(station);
  // Made after state, which it is given and which must outlast it.
  ErrorHandler errors(station, state);
  errors.Run(ErrorStage::kStartUp, [&] {
    ShowTitleScreen(console);
    TitleKeyWait(console);
  });
  errors.Run(ErrorStage::kStartUp, [&] {
    LoadConfiguration(station, state);
    // Beep, whatever the configuration allows: Voice is reached with the "!" key.
    state.sound_mode = 1;
    if (!station.link.IdentifyRadio()) {
      // Only the first character of the port text is shown: "2:" reads as COM2.
      station.link.ShowLinkError("pelmo: the radio on COM" + state.config_com_port.substr(0, 1) +
                                 " did not identify itself as an FT-1000");
    }
  });
  MainLoop(station, state, errors);
}

}  // namespace pelmo
