#pragma once

#include <memory>

#include "app/platform_options.h"
#include "device/clock.h"
#include "device/console.h"
#include "device/frontend.h"
#include "device/printer.h"
#include "device/sound/audio_output.h"
#include "device/sound/voice_player.h"
#include "device/speaker.h"
#include "device/web/web_server.h"
#include "device/web/web_sound.h"
#include "link/radio_link.h"
#include "link/station.h"
#include "share/flrig_server.h"
#include "share/share_radio.h"
#include "share/share_server.h"

namespace pelmo {

// The PC the program runs on, built from the platform options: the front-end that shows the
// screen and takes the keys (and beside it the browser pages, with --web), the clock (set to the
// options' time and date), the sound output and the speaker on it, the printer, the console over
// them with its voice-file player on the same sound output, and the radio link with the ports COM1
// and COM2 stand for. The members are destroyed in reverse order, so the port closes before the
// console goes and the front-end gives the terminal back last.
class Pc {
 public:
  // Takes the terminal (for the terminal front-end). Throws DeviceError when the link trace
  // cannot be written or the sharing port cannot be had; the terminal is then given back before
  // the exception leaves.
  explicit Pc(const PlatformOptions& options);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Station& station() { return station_; }
  Console& console() { return console_; }
  RadioLink& link() { return link_; }
  Frontend& frontend() { return *frontend_; }
  VoicePlayer& voice_player() { return voice_player_; }

 private:
  // --web: the browser pages' server, made first so that the page's address is told before the
  // screen takes the terminal and a port that cannot be had stops the start before that.
  std::unique_ptr<WebServer> web_;
  // The --ui front-end, with --web wrapped so that the pages see the screen and send keys too.
  std::unique_ptr<Frontend> frontend_;
  SystemClock host_clock_;
  OffsetClock clock_;  // the host's, set to the options' time and date
  // SDL's audio where the build has it, and unless the options mute it; else the silent ones.
  std::unique_ptr<AudioOutput> audio_;
  // With --web, the voice prompts' output: audio_ and the pages. The speaker's tones reach the
  // pages as tones, so the speaker plays on audio_ itself.
  std::unique_ptr<WebAudio> web_audio_;
  std::unique_ptr<Speaker> speaker_;
  SpoolerPrinter printer_;
  Console console_;
  VoicePlayer voice_player_;  // the console's "vplay"
  RadioLink link_;
  Station station_;
  // What the endpoints share of the radio, with --share or --share-flrig; then the endpoints.
  std::unique_ptr<ShareRadio> share_radio_;
  std::unique_ptr<ShareServer> share_;        // with --share only
  std::unique_ptr<FlrigServer> share_flrig_;  // with --share-flrig only
};

// The ports of the options as the link sees them.
ComPorts ComPortsFrom(const PlatformOptions& options);

// Builds the PC, runs the program on it and ends it: the terminal restored with the last screen
// left readable and the program's message below it. Returns the exit code.
int RunStation(const PlatformOptions& options);

}  // namespace pelmo
