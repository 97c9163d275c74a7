#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/frontend.h"
#include "device/key_press.h"
#include "device/screen_model.h"
#include "device/terminal/process_signals.h"

// SDL's own types, named here so that SDL's headers stay in the front-end's source.
struct SDL_Window;
union SDL_Event;

namespace pelmo {

struct WindowOptions {
  std::string title;
  // The ending signals end the program (ProcessSignals); tests that build one in their own
  // process leave it off.
  bool catch_signals = true;
};

// The screen in a window of its own (SDL2): the exact 640x350 picture in the EGA palette, scaled
// by the largest whole factor that fits the window and centred on black (the window can be
// resized, never below the picture's own size). The picture is drawn only when the screen model
// changed or the window was uncovered or resized. Keys are read as the PC keyboard's presses
// (KeyPressFor), with NumLock and CapsLock as the desktop has them. Closing the window ends the
// program as the quit question's Y does (ProgramEnd, exit status 0); during a shell the close
// waits until the shell is over. When the program ends with a message that is not about its
// being stopped, the window stays with the last screen (the link error screen) until a key or a
// close, so that it can be read. A step key of the cursor block pressed with NumLock off (or
// CapsLock on) does nothing on the PC; the title says why.
class WindowFrontend : public Frontend {
 public:
  // Opens the window on the display the environment names (or with the video driver that
  // SDL_VIDEODRIVER names); throws DeviceError (device unavailable) when none can be opened (no
  // display, or SDL's video fails).
  explicit WindowFrontend(WindowOptions options);
  ~WindowFrontend() override;
  WindowFrontend(const WindowFrontend&) = delete;
  WindowFrontend& operator=(const WindowFrontend&) = delete;

  // Whether the environment names a display to open a window on ($DISPLAY or $WAYLAND_DISPLAY).
  static bool DisplayNamed();

  void Present(ScreenModel& screen) override;
  // Throws ProgramEnd once the window was closed (exit status 0) or an ending signal came.
  std::vector<KeyPress> ReadKeys(int wait_ms) override;
  // The window stays as it is while a shell runs on the terminal pelmo was started from.
  void Suspend() override { suspended_ = true; }
  void Resume() override;
  std::optional<std::string> ShellUnavailable() const override;
  bool KeepAlive(int wait_ms) override;
  // The terminal's bell, where pelmo was started from one; a window has none.
  void Bell() override;
  // Prints `message` (if any) on standard output; then, for an end worth reading, keeps the
  // window up until a key or a close.
  void Finish(const ScreenModel& screen, std::string_view message) override;
  // Stopped from outside (SIGTSTP) with signals caught, the hook runs at the next look at the
  // events and then the process stops; continued, the window shows the picture again.
  void SetBeforeStop(const std::function<void()>& hook) override { before_stop_ = hook; }

  // For tests and benchmarks: the window, and how many times the picture was drawn.
  SDL_Window* window() const { return window_; }
  int frames_drawn() const { return frames_drawn_; }

 private:
  // Reads the events that have come, waiting at most wait_ms for the first; keys are added to
  // `keys` unless it is nullptr. Draws again when the window asks for it.
  void ReadEvents(int wait_ms, std::vector<KeyPress>* keys);
  void TakeEvent(const SDL_Event& event, std::vector<KeyPress>* keys);
  void Draw();
  void ThrowIfEnding() const;
  // A step key pressed with the lock keys wrong says so in the title, until one is pressed with
  // them right.
  void ShowStepKeyLocks(const KeyPress& key);
  void StopIfAsked();
  void WaitForLastLook();

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  const ScreenModel* screen_ = nullptr;  // what was presented last, drawn again on demand
  uint64_t drawn_generation_ = 0;
  bool drawn_once_ = false;
  bool resized_ = false;  // the window's surface must be fetched and filled anew
  bool exposed_ = false;  // the last picture must be shown again
  bool suspended_ = false;
  bool close_requested_ = false;
  bool finished_ = false;
  // What the title says beside the program's name; empty for nothing.
  std::string title_note_;
  int frames_drawn_ = 0;
  std::unique_ptr<ProcessSignals> signals_;
  std::function<void()> before_stop_;
};

}  // namespace pelmo
