#pragma once

#include <termios.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/frontend.h"
#include "device/key_press.h"
#include "device/screen_model.h"
#include "device/terminal/ansi_renderer.h"
#include "device/terminal/process_signals.h"
#include "device/terminal/terminal_keys.h"

namespace pelmo {

// Where the bytes for the terminal go: the terminal's file descriptor, or a test's buffer.
class TerminalSink {
 public:
  virtual ~TerminalSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Writes everything, retrying short writes. A terminal that has hung up takes nothing more and
// nobody is left to tell, so write errors are dropped.
class FdTerminalSink : public TerminalSink {
 public:
  explicit FdTerminalSink(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;

 private:
  int fd_;
};

struct TerminalSize {
  int cols = 0;
  int rows = 0;
};

struct TerminalOptions {
  int input_fd = 0;
  int output_fd = 1;
  TerminalSink* sink = nullptr;  // nullptr: write to output_fd
  // Put the input terminal in raw mode (and back). Tests feed a pipe and leave it off.
  bool raw_mode = true;
  // The ending signals end the program (ProcessSignals); SIGWINCH makes the size be looked at
  // again.
  bool catch_signals = true;
  // The terminal's size; nullptr asks output_fd. nullopt: not known, taken as large enough.
  std::function<std::optional<TerminalSize>()> size;
  // Monotonic seconds for the Esc time-out; nullptr: the steady clock.
  std::function<double()> now_s;
};

// The screen on the user's terminal: the alternate screen in raw mode with the cursor hidden,
// 16 ANSI colours, only changed cells written. A terminal smaller than 80x25 shows a message
// instead until it is made large enough. The terminal's modes are restored on every way out
// (Finish, the destructor, a signal), and the last screen is printed again after leaving the
// alternate screen, so that it stays readable. Stopped from outside (SIGTSTP), the program gives
// the terminal back first; continued, it takes it again and paints the whole screen.
class TerminalFrontend : public Frontend {
 public:
  static constexpr int kMinCols = ScreenModel::kCols;
  static constexpr int kMinRows = ScreenModel::kRows;

  TerminalFrontend();  // the terminal on standard input and output
  explicit TerminalFrontend(TerminalOptions options);
  ~TerminalFrontend() override;
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  void Present(ScreenModel& screen) override;
  // Throws ProgramEnd once an ending signal has come or the terminal has gone away. While the
  // terminal is too small, keys are read but held, and handed out in order once the screen
  // shows again.
  std::vector<KeyPress> ReadKeys(int wait_ms) override;
  // Around a command shell: the terminal in the modes it had before the program, the normal
  // screen with the last screen's rows printed from the top and the cursor below them; then the
  // program's screen again, painted whole.
  void Suspend() override;
  void Resume() override;
  // The message goes below the final screen broken at words to the terminal's width (as last
  // known, else 80), its control characters shown as ^X.
  void Finish(const ScreenModel& screen, std::string_view message) override;
  void Bell() override;
  void SetBeforeStop(const std::function<void()>& hook) override { before_stop_ = hook; }

  bool too_small() const { return too_small_; }

 private:
  void Enter();
  void Leave();
  void CheckSize();
  // Acts on what the signal handlers noted; true when the terminal was cleared and wants the
  // screen again.
  bool ServeSignals();
  void Repaint();
  void Hold(const KeyPress& key);
  void ThrowIfEnding() const;
  double NowS() const;

  TerminalOptions options_;
  std::unique_ptr<TerminalSink> own_sink_;
  TerminalSink* sink_;
  TerminalRenderer renderer_;
  TerminalKeyDecoder decoder_;
  std::deque<KeyPress> held_;           // read, not yet handed out
  ScreenModel* last_screen_ = nullptr;  // repainted after a resize or a shell
  bool shown_ = false;                  // the alternate screen is ours
  bool finished_ = false;
  bool too_small_ = false;
  bool input_gone_ = false;
  std::optional<TerminalSize> size_;
  std::optional<termios> saved_modes_;  // with raw_mode: the modes to give back
  std::unique_ptr<ProcessSignals> signals_;
  std::function<void()> before_stop_;
};

}  // namespace pelmo
