#include "program/startup.h"

#include <functional>
#include <string>
#include <utility>

#include "common/key_wait.h"
#include "device/ega_colours.h"
#include "device/key_press.h"
#include "device/visible_text.h"
#include "program/error_handler.h"
#include "program/main_loop.h"
#include "program/step_keys.h"
#include "setup/config_file.h"
#include "setup/setup_dialog.h"

namespace pelmo {

namespace {

// Room for a long path in a message, still far from flooding the terminal.
constexpr size_t kPathMaxChars = 200;
// Where the user writes a VOLK.CFG: the set-up dialog asks the four questions.
constexpr std::string_view kSetupHint = "press S on the title screen to write one";

// Runs a hook before the process stops for as long as it lives.
class BeforeStop {
 public:
  BeforeStop(Console& console, const std::function<void()>& hook) : console_(console) {
    console_.SetBeforeStop(hook);
  }
  ~BeforeStop() { console_.SetBeforeStop({}); }
  BeforeStop(const BeforeStop&) = delete;
  BeforeStop& operator=(const BeforeStop&) = delete;

 private:
  Console& console_;
};

std::string StationDirText(const Console& console) {
  return VisibleText(console.station_dir().string(), kPathMaxChars);
}

// Reads VOLK.CFG and opens the port it names. Without a file, or without a port in it, there is
// no link to open: the link error screen ends the program and the message below it says why.
void LoadConfiguration(Session& session) {
  Console& console = session.console();
  const std::optional<ConfigFields> fields = ReadConfigFile(console);
  if (!fields) {
    console.Beep();
    session.link().ShowLinkError("the station directory " + StationDirText(console) +
                                 " holds no VOLK.CFG; " + std::string(kSetupHint));
  }
  TakeConfiguration(*fields, session.settings);
  if (session.settings.config.com_port.empty()) {
    console.Beep();
    session.link().ShowLinkError("VOLK.CFG in " + StationDirText(console) + " names no COM port; " +
                                 std::string(kSetupHint));
  }
  session.link().OpenLink(session.settings.config.com_port);
}

}  // namespace

void TakeConfiguration(const ConfigFields& fields, Settings& settings) {
  settings.config = fields;
  settings.meter_reset_limit = LeadingNumber(fields.meter_reset) * 10;
}

void TitleKeyWait(Session& session) {
  Console& console = session.console();
  for (;;) {
    const Key key = WaitForCharKey(console);
    if (key == 'S' || key == 's') {
      SetupDialog(session);
      return;
    }
    if (key == kEnter) return;
    console.Beep();
  }
}

void ShowTitleScreen(Console& console) {
  console.SetColor(ega::kBlue, ega::kWhite);
  console.ClearScreen();
  console.WriteAt(8, 23, kTitleText);
  console.WriteAt(11, 31, " Yeasu FT - 1000/&D ");
  console.WriteAt(20, 17, " Press   S   to Set-Up   or   Enter  to Continue ");
}

void RunProgram(Station& station) {
  Session session(station);
  // Stopped from outside (SIGTSTP), the program is not there to unkey a transmitting radio until
  // it is continued: the radio goes to receive before it stops, and stays so afterwards.
  const BeforeStop unkey_before_stop(station.console,
                                     [&link = station.link] { link.UnkeyBeforeStop(); });
  DefineStepKeys(station);
  ErrorHandler errors(session);
  try {
    errors.Run(ErrorStage::kStartUp, [&] {
      ShowTitleScreen(session.console());
      TitleKeyWait(session);
    });
    errors.Run(ErrorStage::kStartUp, [&] {
      LoadConfiguration(session);
      // Beep, whatever the configuration allows: Voice is reached with the "!" key.
      session.settings.sound_mode = SoundMode::kBeep;
      if (!session.link().IdentifyRadio()) {
        session.link().ShowLinkError("the radio on COM" +
                                     session.settings.config.com_port.substr(0, 1) +
                                     " did not identify itself as an FT-1000");
      }
    });
    MainLoop(session, errors);
  } catch (...) {
    // Not handled here: the end goes on to main(), which restores the terminal.
    UnkeyIfTransmitting(session);
    throw;
  }
}

}  // namespace pelmo
