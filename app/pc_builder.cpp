#include "app/pc_builder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "device/command_line.h"
#include "device/sound/square_wave_speaker.h"
#include "device/terminal/headless_frontend.h"
#include "device/terminal/terminal_frontend.h"
#include "device/visible_text.h"
#include "device/web/web_frontend.h"
#include "device/web/web_server.h"
#include "program/startup.h"
#if PELMO_HAVE_WINDOW
#include "device/window/window_frontend.h"
#endif
#ifdef PELMO_HAVE_SOUND
#include "device/sound/sdl/sdl_audio.h"
#endif

namespace pelmo {
namespace {

#if PELMO_HAVE_WINDOW
std::unique_ptr<Frontend> MakeWindow() {
  // The title bar shows the title screen's title, without the blank that leads it there.
  std::string_view title = kTitleText;
  title.remove_prefix(std::min(title.find_first_not_of(' '), title.size()));
  WindowOptions window;
  window.title = std::string(title);
  return std::make_unique<WindowFrontend>(window);
}
#endif

// A window where one can be opened, else the terminal.
std::unique_ptr<Frontend> MakeAutoFrontend() {
#if PELMO_HAVE_WINDOW
  if (WindowFrontend::DisplayNamed()) {
    try {
      return MakeWindow();
    } catch (const DeviceError&) {
      // The display named cannot be reached: the terminal serves as well.
    }
  }
#endif
  return std::make_unique<TerminalFrontend>();
}

std::unique_ptr<Frontend> MakeFrontend(UiKind ui) {
  switch (ui) {
    case UiKind::kHeadless:
      return std::make_unique<HeadlessFrontend>(STDIN_FILENO);
    case UiKind::kTerminal:
      return std::make_unique<TerminalFrontend>();
    case UiKind::kWindow:
#if PELMO_HAVE_WINDOW
      return MakeWindow();
#else
      throw DeviceError(kErrDeviceUnavailable,
                        "the window front-end is not part of this build (SDL2 was not found); "
                        "use --ui terminal or --ui headless");
#endif
    case UiKind::kAuto:
      break;
  }
  return MakeAutoFrontend();
}

// The sound output: SDL's audio where the build has it (which falls back to a silent driver that
// keeps time where there is no sound device), else none.
std::unique_ptr<AudioOutput> MakeAudio([[maybe_unused]] bool mute) {
#ifdef PELMO_HAVE_SOUND
  if (!mute) return std::make_unique<SdlAudio>();
#endif
  return std::make_unique<SilentAudio>();
}

// A speaker that sounds where the audio can be heard or at least keeps its time; a muted one
// makes no sound at all, so that a beep rings the front-end's bell.
std::unique_ptr<Speaker> MakeSpeaker(AudioOutput& audio, bool mute) {
  if (mute) return std::make_unique<SilentSpeaker>();
  return std::make_unique<SquareWaveSpeaker>(audio);
}

// --web: the server, and where its page is told on standard error.
std::unique_ptr<WebServer> MakeWeb(const PlatformOptions& options) {
  if (!options.web_port) return nullptr;
  std::unique_ptr<WebServer> web =
      MakeWebServer(options.web_address, *options.web_port, options.web_token);
  AnnounceWebPage(*web, options.station_dir);
  return web;
}

// With pages to show to, the front-end and the speaker are theirs too.
std::unique_ptr<Frontend> WithPages(std::unique_ptr<Frontend> frontend, WebChannel* web) {
  if (web == nullptr) return frontend;
  return std::make_unique<WebFrontend>(std::move(frontend), *web);
}

std::unique_ptr<Speaker> WithPages(std::unique_ptr<Speaker> speaker, WebChannel* web) {
  if (web == nullptr) return speaker;
  return std::make_unique<WebSpeaker>(std::move(speaker), *web);
}

std::unique_ptr<WebAudio> PagesAudio(AudioOutput& audio, WebChannel* web) {
  if (web == nullptr) return nullptr;
  return std::make_unique<WebAudio>(audio, *web);
}

std::string Describe(const std::exception& e) {
  if (const auto* device = dynamic_cast<const DeviceError*>(&e)) {
    return std::string(device->what()) + " (error " + std::to_string(device->number()) + ")";
  }
  return e.what();
}

// Voice prompts without a voice file are spoken by espeak-ng when it is installed.
SpeechSettings Speech() { return {FindOnPath("espeak-ng"), UserPromptCacheDir()}; }

// The voice player's faults, below the program's last screen and message.
void ReportVoiceProblems(Pc& pc) {
  for (const std::string& problem : pc.voice_player().problems()) {
    std::fprintf(stderr, "pelmo: %s\n", problem.c_str());
  }
}

}  // namespace

ComPorts ComPortsFrom(const PlatformOptions& options) {
  ComPorts ports;
  ports.com1 = options.com1;
  ports.com2 = options.com2;
  ports.sim.seed = options.sim_seed;
  ports.sim.paced = !options.sim_fast;
  return ports;
}

Pc::Pc(const PlatformOptions& options)
    : web_(MakeWeb(options)),
      frontend_(WithPages(MakeFrontend(options.ui), web_.get())),
      clock_(host_clock_, options.start_date, options.start_time),
      audio_(MakeAudio(options.mute)),
      web_audio_(PagesAudio(*audio_, web_.get())),
      speaker_(WithPages(MakeSpeaker(*audio_, options.mute), web_.get())),
      printer_(options.printer_command),
      console_(ConsoleParts{*frontend_, clock_, *speaker_, printer_, options.station_dir}),
      voice_player_(console_, web_audio_ ? *web_audio_ : *audio_, Speech()),
      link_(console_, ComPortsFrom(options)),
      station_{console_, link_} {
  console_.RegisterBuiltinCommand("vplay", voice_player_.Command());
  if (!options.trace_path.empty()) link_.StartTrace(options.trace_path.string());
  if (options.share_port || options.share_flrig_port) {
    share_radio_ = std::make_unique<ShareRadio>(station_);
  }
  if (options.share_port) {
    share_ =
        std::make_unique<ShareServer>(*share_radio_, *options.share_port, options.share_address);
  }
  if (options.share_flrig_port) {
    share_flrig_ = std::make_unique<FlrigServer>(*share_radio_, *options.share_flrig_port,
                                                 options.share_flrig_address);
  }
}

namespace {

// The end of every run: the radio line closed, the last screen's picture written when asked
// for, the terminal given back (or the window's last look) with the message below the screen,
// and the voice player's faults below that.
int EndStation(Pc& pc, const PlatformOptions& options, int exit_code, std::string_view message) {
  pc.link().CloseLink();
  if (!options.screenshot_path.empty() &&
      !pc.console().screen().SavePng(options.screenshot_path.string())) {
    std::fprintf(stderr, "pelmo: the screenshot %s could not be written\n",
                 VisibleText(options.screenshot_path.string()).c_str());
    if (exit_code == 0) exit_code = 1;
  }
  pc.frontend().Finish(pc.console().screen(), message);
  ReportVoiceProblems(pc);
  return exit_code;
}

}  // namespace

int RunStation(const PlatformOptions& options) {
  std::unique_ptr<Pc> pc;
  try {
    pc = std::make_unique<Pc>(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pelmo: %s\n", Describe(e).c_str());
    return 1;
  }
  try {
    RunProgram(pc->station());
  } catch (const ProgramEnd& end) {
    return EndStation(*pc, options, end.exit_code, end.message);
  } catch (const std::exception& e) {
    // The program has switched a transmitting radio to receive on its way out already.
    const int exit_code = EndStation(*pc, options, 1, "");
    std::fprintf(stderr, "pelmo: %s\n", Describe(e).c_str());
    return exit_code;
  } catch (...) {
    // Not one of ours, but the terminal must still come back before the program goes; the radio
    // was switched to receive on the way out of the program.
    const int exit_code = EndStation(*pc, options, 1, "");
    std::fprintf(stderr, "pelmo: stopped by an unexpected failure\n");
    return exit_code;
  }
}

}  // namespace pelmo
