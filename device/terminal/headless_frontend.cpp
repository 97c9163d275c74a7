/*
 * Feeds key presses from a queue to the program and keeps the last screen as text instead of
 * drawing it. Pushed keys and, with a descriptor, decoded input bytes join the same queue, which
 * ReadKeys empties from the front. Ending signals and stop requests are acted on inside ReadKeys,
 * so they take effect only when the program asks for keys.
 */
#include "device/terminal/headless_frontend.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <iostream>

namespace pelmo {
namespace {

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

HeadlessFrontend::HeadlessFrontend(std::ostream* final_out) : final_out_(final_out) {}

HeadlessFrontend::HeadlessFrontend(int input_fd) : HeadlessFrontend(input_fd, &std::cout) {}

HeadlessFrontend::HeadlessFrontend(int input_fd, std::ostream* final_out, bool catch_signals)
    : input_fd_(input_fd), real_time_(true), final_out_(final_out) {
  if (catch_signals) {
    signals_ = std::make_unique<ProcessSignals>();
    // Has to follow the construction, which clears this flag. With no terminal registered, a
    // SIGTSTP would otherwise stop the process inside the handler, before before_stop_ could run.
    signals_->DeferStops();
  }
}

void HeadlessFrontend::PushKeys(std::span<const KeyPress> keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void HeadlessFrontend::PushBytes(std::string_view terminal_bytes) {
  const std::vector<KeyPress> keys = KeysFromTerminalBytes(terminal_bytes);
  PushKeys(keys);
}

void HeadlessFrontend::Present(ScreenModel& screen) {
  ++presents_;
  screen.ClearDirty();
}

// Standard input runs in real time: with nothing to read (or nothing left) the wait is slept,
// so that a program waiting for keys does not spin.
void HeadlessFrontend::ReadInput(int wait_ms) {
  int timeout_ms = keys_.empty() ? std::max(wait_ms, 0) : 0;
  if (const auto deadline = decoder_.Deadline()) {
    const double left_ms = (*deadline - SteadySeconds()) * 1000.0;
    // Rounded up, since poll takes whole milliseconds: 12.3 ms left gives 13, so the wait does not
    // end before the deadline. One already past gives 0.
    timeout_ms = std::min(timeout_ms, std::max(0, static_cast<int>(std::ceil(left_ms))));
  }
  std::array<pollfd, 2> fds{{{input_fd_, POLLIN, 0}, {WakeFd(), POLLIN, 0}}};
  const pollfd& in = fds[0];
  // A signal can end the poll through the wake pipe alone; reading input then could block.
  if (poll(fds.data(), fds.size(), timeout_ms) > 0 &&
      (in.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    std::array<uint8_t, 256> buffer;
    ssize_t n = 0;
    do {
      n = read(input_fd_, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      // The end of the script: its last keys count, and the program goes on without more.
      for (const KeyPress& key : decoder_.Finish()) keys_.push_back(key);
      // The descriptor is forgotten, not closed; later ReadKeys calls take the sleeping branch.
      input_fd_ = -1;
      return;
    }
    const double now_s = SteadySeconds();
    for (ssize_t i = 0; i < n; ++i) {
      for (const KeyPress& key : decoder_.Feed(buffer[static_cast<size_t>(i)], now_s)) {
        keys_.push_back(key);
      }
    }
  }
  for (const KeyPress& key : decoder_.Flush(SteadySeconds())) keys_.push_back(key);
}

std::vector<KeyPress> HeadlessFrontend::ReadKeys(int wait_ms) {
  if (signals_) signals_->ThrowIfEnding();
  if (input_fd_ >= 0) {
    ReadInput(wait_ms);
  } else if (real_time_ && keys_.empty() && wait_ms > 0) {
    // Standard input has ended: sleep the wait rather than spin, until a signal comes.
    pollfd wake{WakeFd(), POLLIN, 0};
    poll(&wake, 1, wait_ms);
  }
  if (signals_) {
    // Emptied before the flags are looked at: a signal that comes afterwards leaves its byte in
    // the pipe and ends the next wait at once.
    signals_->Drain();
    signals_->ThrowIfEnding();
    if (signals_->TakeStopRequest()) {
      if (before_stop_) before_stop_();
      signals_->StopNow();
    }
  }
  const size_t n = keys_per_read_ == 0 ? keys_.size() : std::min(keys_per_read_, keys_.size());
  std::vector<KeyPress> out(keys_.begin(), keys_.begin() + static_cast<long>(n));
  keys_.erase(keys_.begin(), keys_.begin() + static_cast<long>(n));
  return out;
}

void HeadlessFrontend::Finish(const ScreenModel& screen, std::string_view message) {
  // Kept even without an output stream, for final_screen().
  final_screen_ = screen.Dump();
  final_message_ = std::string(message);
  if (final_out_ == nullptr) return;
  *final_out_ << *final_screen_ << '\n';
  if (!message.empty()) *final_out_ << message << '\n';
  final_out_->flush();
}

}  // namespace pelmo
