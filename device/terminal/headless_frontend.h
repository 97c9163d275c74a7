#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/frontend.h"
#include "device/key_press.h"
#include "device/screen_model.h"
#include "device/terminal/process_signals.h"
#include "device/terminal/terminal_keys.h"

namespace pelmo {

// A front-end that shows nothing: for tests and scripts. Keys come from a queue that the owner
// fills, and with an input descriptor also from its bytes, read as a terminal's key bytes
// (`pelmo --ui headless` types what arrives on standard input). Keys are handed out one per
// ReadKeys, as a person types them, so that a long script never overruns the PC's type-ahead
// buffer. Finish prints the final screen's text. Reading a descriptor, it is the program's
// front-end: the ending signals end the program through ReadKeys, as in a terminal.
class HeadlessFrontend : public Frontend {
 public:
  // Keys only from the queue; Finish prints to `final_out` when one is given.
  explicit HeadlessFrontend(std::ostream* final_out = nullptr);
  // Keys also from the bytes of `input_fd`; Finish prints to standard output.
  explicit HeadlessFrontend(int input_fd);
  // With catch_signals, an ending signal makes ReadKeys throw ProgramEnd (ProcessSignals);
  // tests that build one in their own process leave it off.
  HeadlessFrontend(int input_fd, std::ostream* final_out, bool catch_signals = true);

  void PushKey(KeyPress key) { keys_.push_back(key); }
  void PushKeys(std::span<const KeyPress> keys);
  // Terminal bytes, such as "F14.250.00\r" or "\x1b[5~", as the keys they stand for.
  void PushBytes(std::string_view terminal_bytes);
  size_t keys_left() const { return keys_.size(); }
  // How many presses one ReadKeys hands out at most; 0: all that are there.
  void set_keys_per_read(size_t n) { keys_per_read_ = n; }

  void Present(ScreenModel& screen) override;
  // Without an input descriptor this never waits: time belongs to the caller's clock. Throws
  // ProgramEnd once an ending signal has come.
  std::vector<KeyPress> ReadKeys(int wait_ms) override;
  void Suspend() override { ++suspends_; }
  void Resume() override { ++resumes_; }
  void Finish(const ScreenModel& screen, std::string_view message) override;
  void Bell() override { ++bells_; }
  // Stopped from outside (SIGTSTP) with signals caught, the hook runs at the next ReadKeys and
  // then the process stops.
  void SetBeforeStop(const std::function<void()>& hook) override { before_stop_ = hook; }

  int presents() const { return presents_; }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }
  int bells() const { return bells_; }
  // The screen text and message of Finish, once it was called.
  const std::optional<std::string>& final_screen() const { return final_screen_; }
  const std::optional<std::string>& final_message() const { return final_message_; }

 private:
  void ReadInput(int wait_ms);
  int WakeFd() const { return signals_ ? signals_->wake_fd() : -1; }

  std::deque<KeyPress> keys_;
  size_t keys_per_read_ = 1;
  int input_fd_ = -1;       // -1: none, or at its end
  bool real_time_ = false;  // keys from a descriptor: waits are slept
  TerminalKeyDecoder decoder_;
  std::ostream* final_out_ = nullptr;
  int presents_ = 0;
  int suspends_ = 0;
  int resumes_ = 0;
  int bells_ = 0;
  std::optional<std::string> final_screen_;
  std::optional<std::string> final_message_;
  std::unique_ptr<ProcessSignals> signals_;
  std::function<void()> before_stop_;
};

}  // namespace pelmo
