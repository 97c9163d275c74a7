#include "device/terminal/terminal_frontend.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <utility>

#include "device/device_error.h"
#include "device/visible_text.h"
#include "device/word_wrap.h"

namespace pelmo {
namespace {

// ---- Escape sequences ----

constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l\x1b[?7l";
constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr std::string_view kClear = "\x1b[0m\x1b[H\x1b[2J";

}  // namespace

void FdTerminalSink::Write(std::string_view bytes) {
  constexpr int kStallMs = 100;
  int stalls = 0;
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && stalls++ < 50) {
      pollfd out{fd_, POLLOUT, 0};
      poll(&out, 1, kStallMs);
      continue;
    }
    return;
  }
}

// ---- Front-end ----

TerminalFrontend::TerminalFrontend() : TerminalFrontend(TerminalOptions{}) {}

TerminalFrontend::TerminalFrontend(TerminalOptions options) : options_(std::move(options)) {
  if (options_.raw_mode) {
    termios modes{};
    if (!isatty(options_.input_fd) || !isatty(options_.output_fd) ||
        tcgetattr(options_.input_fd, &modes) != 0) {
      throw DeviceError(kErrDeviceUnavailable,
                        "the terminal front-end needs a terminal on standard input and output "
                        "(--ui headless runs without one)");
    }
    saved_modes_ = modes;
  }
  if (options_.sink != nullptr) {
    sink_ = options_.sink;
  } else {
    own_sink_ = std::make_unique<FdTerminalSink>(options_.output_fd);
    sink_ = own_sink_.get();
  }
  if (options_.catch_signals) signals_ = std::make_unique<ProcessSignals>();
  Enter();
}

TerminalFrontend::~TerminalFrontend() {
  if (!finished_) {
    // Not ended through Finish (an exception on the way out): still leave the terminal usable
    // and the last screen readable.
    const bool had_screen = renderer_.valid() && shown_ && !too_small_;
    if (shown_) Leave();
    if (had_screen) sink_->Write(ColouredText(renderer_.shown()));
  }
  signals_.reset();
}

void TerminalFrontend::Enter() {
  if (saved_modes_) {
    termios raw = *saved_modes_;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // ISIG stays: Ctrl+C still stops the program (cleanly, through the signal flag). Ctrl+Z and
    // Ctrl+\ stay plain keys, as on the PC: a slip of the finger must neither stop nor end the
    // program while the radio may be transmitting.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    tcsetattr(options_.input_fd, TCSANOW, &raw);
    if (signals_) {
      signals_->RegisterTerminal(options_.input_fd, options_.output_fd, *saved_modes_,
                                 kLeaveScreen);
    }
  }
  sink_->Write(kEnterScreen);
  shown_ = true;
  too_small_ = false;
  renderer_.Invalidate();
  CheckSize();
}

void TerminalFrontend::Leave() {
  sink_->Write(kLeaveScreen);
  if (saved_modes_) {
    if (signals_) signals_->UnregisterTerminal();
    tcsetattr(options_.input_fd, TCSANOW, &*saved_modes_);
  }
  shown_ = false;
}

void TerminalFrontend::CheckSize() {
  std::optional<TerminalSize> size;
  if (options_.size) {
    size = options_.size();
  } else {
    winsize ws{};
    if (ioctl(options_.output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      size = TerminalSize{ws.ws_col, ws.ws_row};
    }
  }
  const bool small = size && (size->cols < kMinCols || size->rows < kMinRows);
  const bool same = size.has_value() == size_.has_value() &&
                    (!size || (size->cols == size_->cols && size->rows == size_->rows));
  const bool first = !renderer_.valid() && !too_small_;
  size_ = size;
  if (same && small == too_small_ && !first) return;
  // Any change of size may have reflowed or cleared what the terminal showed.
  std::string text(kClear);
  if (small) {
    // Autowrap is off, so the message is broken into lines here.
    const std::string message =
        "pelmo needs a terminal of at least " + std::to_string(kMinCols) + " columns and " +
        std::to_string(kMinRows) + " rows; this one has " + std::to_string(size->cols) +
        " columns and " + std::to_string(size->rows) + " rows. Please make it larger.";
    const std::vector<std::string> lines =
        WordWrap(message, static_cast<size_t>(std::max(size->cols, 10)));
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) text += "\r\n";
      text += lines[i];
    }
  }
  sink_->Write(text);
  too_small_ = small;
  renderer_.Invalidate();
}

void TerminalFrontend::Bell() {
  // Only while the screen is ours: a shell or the message after the end keeps its own terminal.
  if (shown_ && !finished_) sink_->Write("\a");
}

void TerminalFrontend::Repaint() {
  if (last_screen_ != nullptr && !renderer_.valid()) Present(*last_screen_);
}

void TerminalFrontend::Present(ScreenModel& screen) {
  last_screen_ = &screen;
  if (!shown_ || finished_) return;  // Resume paints it all
  ServeSignals();
  if (too_small_) {
    screen.ClearDirty();
    return;
  }
  const std::string bytes = renderer_.Render(screen);
  if (!bytes.empty()) sink_->Write(bytes);
}

bool TerminalFrontend::ServeSignals() {
  if (!signals_) return false;
  const bool ours = shown_ && !finished_;
  if (signals_->TakeStopRequest()) {
    // Stopped from outside: the program puts right what must not wait (the radio goes to
    // receive), the shell gets the terminal as it expects it, then the process stops;
    // continued (fg), the program takes the terminal again and paints it whole.
    if (before_stop_) before_stop_();
    if (ours) Leave();
    signals_->StopNow();
    if (ours) {
      signals_->TakeContinued();
      signals_->TakeResized();
      Enter();
      return true;
    }
  }
  const bool continued = signals_->TakeContinued();
  const bool resized = signals_->TakeResized();
  if (!ours) return false;  // Resume looks at the terminal afresh
  if (continued) {
    // Back from a stop the program did not see (SIGSTOP), or from the handler's own: whatever
    // the shell did with the terminal meanwhile, it is taken again whole.
    Enter();
    return true;
  }
  if (resized) CheckSize();
  return resized;
}

void TerminalFrontend::ThrowIfEnding() const {
  if (signals_) signals_->ThrowIfEnding();
  if (input_gone_) throw ProgramEnd{128 + SIGHUP, ""};
}

double TerminalFrontend::NowS() const {
  if (options_.now_s) return options_.now_s();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<KeyPress> TerminalFrontend::ReadKeys(int wait_ms) {
  ThrowIfEnding();
  if (ServeSignals()) Repaint();
  int timeout_ms = std::max(wait_ms, 0);
  if (const auto deadline = decoder_.Deadline()) {
    const double left_ms = (*deadline - NowS()) * 1000.0;
    timeout_ms = std::min(timeout_ms, std::max(0, static_cast<int>(std::ceil(left_ms))));
  }
  std::array<pollfd, 2> fds{{{options_.input_fd, POLLIN, 0}, {-1, POLLIN, 0}}};
  if (signals_) fds[1].fd = signals_->wake_fd();
  if (poll(fds.data(), fds.size(), timeout_ms) > 0) {
    if (signals_ && (fds[1].revents & POLLIN) != 0) signals_->Drain();
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      while (true) {
        std::array<uint8_t, 256> buffer;
        const ssize_t n = read(options_.input_fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          if (n == 0 || errno != EAGAIN) input_gone_ = true;
          break;
        }
        const double now_s = NowS();
        for (ssize_t i = 0; i < n; ++i) {
          for (const KeyPress& key : decoder_.Feed(buffer[static_cast<size_t>(i)], now_s)) {
            Hold(key);
          }
        }
        pollfd more{options_.input_fd, POLLIN, 0};
        if (poll(&more, 1, 0) <= 0 || (more.revents & POLLIN) == 0) break;
      }
    }
  }
  for (const KeyPress& key : decoder_.Flush(NowS())) Hold(key);
  if (ServeSignals()) Repaint();
  // Keys typed while the notice hides the screen wait until the screen is visible again: a key
  // must never act on something the user cannot see.
  if (too_small_) return {};
  std::vector<KeyPress> keys(held_.begin(), held_.end());
  held_.clear();
  return keys;
}

void TerminalFrontend::Hold(const KeyPress& key) {
  // A paste into a hidden screen is not worth unbounded memory; the PC's own buffer holds 16.
  constexpr size_t kMaxHeldKeys = 256;
  if (held_.size() < kMaxHeldKeys) held_.push_back(key);
}

void TerminalFrontend::Suspend() {
  if (!shown_ || finished_) return;
  Leave();
  // The shell gets the terminal as a shell expects it (Leave), on a cleared normal screen that
  // shows the rows of the program's last screen that hold anything (the shell's header), with
  // the cursor at the start of the line below them: its prompt starts on a fresh line and
  // leaves the header whole.
  std::string text(kClear);
  if (last_screen_ != nullptr) text += ColouredText(TerminalCellsFor(*last_screen_));
  sink_->Write(text);
}

void TerminalFrontend::Resume() {
  if (shown_ || finished_) return;
  Enter();
  Repaint();
}

void TerminalFrontend::Finish(const ScreenModel& screen, std::string_view message) {
  if (finished_) return;
  finished_ = true;
  if (shown_) Leave();
  std::string text = ColouredText(TerminalCellsFor(screen));
  // The message may hold outside text (a path, a field of a file): shown, never obeyed. It is
  // broken at words to the terminal's width, so that no word is split across two lines.
  const int cols = size_ ? size_->cols : kMinCols;
  const size_t width = static_cast<size_t>(std::max(cols, 1));
  for (const std::string& line : WordWrap(VisibleText(message, message.size()), width)) {
    text += line;
    text += '\n';
  }
  sink_->Write(text);
}

}  // namespace pelmo
