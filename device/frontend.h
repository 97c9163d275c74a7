#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/key_press.h"
#include "device/screen_model.h"

namespace pelmo {

// What shows the screen model to a person and feeds their keys in: the terminal, a window, or
// nothing at all (headless). The console calls it; the program never sees it.
class Frontend {
 public:
  virtual ~Frontend() = default;
  // Shows the model. Called often: must be cheap when nothing changed (generation, dirty cells).
  virtual void Present(ScreenModel& screen) = 0;
  // Returns the key presses that have arrived, waiting at most wait_ms for the first one.
  virtual std::vector<KeyPress> ReadKeys(int wait_ms) = 0;
  // Around a command shell: give the terminal back, then take it again and repaint.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Why no command shell can run beside this front-end (a window started without a terminal
  // has none to give it), or nothing when one can.
  virtual std::optional<std::string> ShellUnavailable() const { return std::nullopt; }
  // While suspended, until the shell ends: a front-end that must keep answering its own system
  // meanwhile (a window is redrawn when uncovered) does so for up to wait_ms and returns true,
  // and is called again; keys pressed meanwhile are dropped. False: nothing to keep alive, the
  // console just waits for the shell.
  virtual bool KeepAlive(int wait_ms) {
    (void)wait_ms;
    return false;
  }
  // The terminal's bell: with no sound device it stands in for the PC's beep.
  virtual void Bell() {}
  // Runs `hook` when the process is about to stop (SIGTSTP), before the terminal is given back:
  // whatever must not stay as it is while nobody is there (a keyed transmitter) is put right.
  // A front-end that never stops the process on its own ignores it. An empty function removes it.
  virtual void SetBeforeStop(const std::function<void()>& /*hook*/) {}
  // At program end: restore the terminal but leave the final screen readable, then print
  // `message` (if any) below it.
  virtual void Finish(const ScreenModel& screen, std::string_view message) = 0;
};

}  // namespace pelmo
