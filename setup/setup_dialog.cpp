// Until the set-up dialog is written, S on the title screen says so and returns on any key;
// start-up then reads whatever VOLK.CFG holds.

#include "setup/setup_dialog.h"

#include "device/ega_colours.h"

namespace pelmo {

void SetupDialog(Session& session) {
  Console& console = session.console();
  console.SetColor(ega::kBlue, ega::kWhite);
  console.ClearScreen();
  console.WriteAt(10, 17, " The Set-Up dialog is not part of this version. ");
  console.WriteAt(12, 17, " Write VOLK.CFG in the station directory as one ");
  console.WriteAt(13, 17, " line, for example:  \"1\",\"3\",\"N\",\"N\"            ");
  console.WriteAt(20, 17, "          Press any key to Continue            ");
  while (console.PollKey().empty()) {
  }
}

}  // namespace pelmo
