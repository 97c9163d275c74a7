#include "device/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "device/command_line.h"
#include "device/visible_text.h"

namespace pelmo {
namespace {

// A wait slice: long enough not to spin, short enough that keys and events stay live.
constexpr int kWaitSliceMs = 10;

}  // namespace

Console::Console(ConsoleParts parts)
    : parts_(std::move(parts)),
      files_(parts_.station_dir, parts_.printer),
      commands_(parts_.station_dir, [this] { TakeInputDuringCommand(); }) {}

Console::~Console() = default;

// ---- Keyboard and key events ----

void Console::TakeKey(const KeyPress& key) {
  // The screenshot key belongs to the PC around the program, like a print-screen key.
  if (key.extended() && key.scan == scan::kF12) {
    SaveScreenshot();
    return;
  }
  // What is typed into the shell is the shell's; what reaches the program meanwhile is dropped.
  if (running_shell_) return;
  if (commands_.running()) {
    // A step key is served only between the program's own steps, never after a command line.
    if (key_events_.Matches(key)) return;
  } else if (key_events_.Take(key)) {
    return;
  }
  if (key_buffer_.size() < kKeyBufferSize) key_buffer_.push_back(key);
}

void Console::SaveScreenshot() {
  for (int n = 1;; ++n) {
    // Any entry of that name, in any case, is taken: a picture never replaces anything.
    const std::filesystem::path path = files_.Resolve("pelmo-screen-" + std::to_string(n) + ".png");
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) continue;
    if (!screen_.SavePng(path.string())) parts_.frontend.Bell();
    return;
  }
}

void Console::ServeKeyEvents() {
  if (!KeyEventsSuspended()) key_events_.Serve();
}

void Console::PumpInput(int wait_ms) {
  if (!presented_once_ || screen_.generation() != presented_generation_) {
    parts_.frontend.Present(screen_);
    presented_generation_ = screen_.generation();
    presented_once_ = true;
  }
  const double before_s = wait_ms > 0 ? parts_.clock.MonotonicSeconds() : 0;
  const std::vector<KeyPress> keys = parts_.frontend.ReadKeys(wait_ms);
  for (const KeyPress& key : keys) TakeKey(key);
  if (wait_ms > 0 && keys.empty()) {
    // A front-end whose input never blocks (standard input at its end, say) must not turn every
    // wait into a spin: the rest of the wait is slept on the clock.
    const double waited_ms = (parts_.clock.MonotonicSeconds() - before_s) * 1000.0;
    const int rest_ms = wait_ms - static_cast<int>(std::lround(waited_ms));
    if (rest_ms > 0) parts_.clock.SleepMs(rest_ms);
  }
}

int Console::IdleWaitMs() {
  // The first empty look is free; a caller that keeps looking with nothing else to do (no
  // exchange on the link in between) is waiting for a key and may as well sleep a little.
  return idle_polls_++ > 0 ? 1 : 0;
}

std::optional<Key> Console::PollKey() {
  ++key_looks_;
  PumpInput(key_buffer_.empty() ? IdleWaitMs() : 0);
  ServeKeyEvents();
  if (key_buffer_.empty()) return std::nullopt;
  idle_polls_ = 0;
  const KeyPress press = key_buffer_.front();
  key_buffer_.pop_front();
  return Key::Of(press);
}

void Console::DiscardInput() {
  // Presses made while the shell runs were meant for it, not for this program.
  parts_.frontend.ReadKeys(0);
}

void Console::TakeInputDuringCommand() {
  for (const KeyPress& key : parts_.frontend.ReadKeys(0)) TakeKey(key);
}

// ---- Waiting, sound and clock ----

void Console::WaitUntil(double monotonic_deadline_s) {
  while (true) {
    ServeKeyEvents();
    const double left_s = monotonic_deadline_s - parts_.clock.MonotonicSeconds();
    if (left_s <= 0) break;
    // The nanosecond off keeps a wait of whole milliseconds from costing one more.
    const int slice_ms =
        std::clamp(static_cast<int>(std::ceil(left_s * 1000.0 - 1e-6)), 1, kWaitSliceMs);
    PumpInput(slice_ms);
  }
}

void Console::WaitSeconds(double seconds) {
  WaitUntil(parts_.clock.MonotonicSeconds() + std::max(seconds, 0.0));
}

void Console::Tone(int hz, double ticks) {
  const double duration_s = std::max(ticks, 0.0) / kTicksPerSecond;
  parts_.speaker.StartTone(hz, duration_s);
  WaitSeconds(duration_s);
}

void Console::Beep() {
  parts_.speaker.StartBeep();
  if (!parts_.speaker.audible()) parts_.frontend.Bell();
  WaitSeconds(Speaker::kBeepSeconds);
}

double Console::SecondsSinceMidnight() {
  // Loops that watch the clock for a while pump input and serve step keys on the way.
  PumpInput(IdleWaitMs());
  ServeKeyEvents();
  const LocalTime t = parts_.clock.Now();
  const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.fraction;
  return std::floor(seconds * kTicksPerSecond) / kTicksPerSecond;
}

std::string Console::DateText(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return text;
}

std::string Console::TimeText(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

std::string Console::DateText() { return DateText(parts_.clock.Now()); }

std::string Console::TimeText() { return TimeText(parts_.clock.Now()); }

// ---- Command processor ----

int Console::RunCommand(std::string_view line) {
  struct Restore {
    ScreenModel& screen;
    ScreenModel::CursorState cursor;
    ~Restore() { screen.RestoreCursor(cursor); }
  } restore{screen_, screen_.SaveCursor()};
  PumpInput(0);  // what was typed before the command counts
  return commands_.Run(line);
}

void Console::RunShell() {
  const char* shell_env = std::getenv("SHELL");
  std::vector<std::filesystem::path> shells;
  if (shell_env != nullptr && *shell_env != '\0') shells.emplace_back(shell_env);
  shells.emplace_back("/bin/sh");

  PumpInput(0);  // what was typed before the shell counts
  if (const std::optional<std::string> why = parts_.frontend.ShellUnavailable()) {
    ShowNoShellNotice(*why);
    return;
  }
  running_shell_ = true;
  parts_.frontend.Suspend();
  {
    InterruptGuard interrupts;  // Ctrl+C in the shell is the shell's business
    for (const auto& shell : shells) {
      ChildSpec spec;
      spec.program = shell;
      spec.argv = {shell.string()};
      spec.work_dir = parts_.station_dir;
      spec.in = ChildStdio::kInherit;
      spec.out = ChildStdio::kInherit;
      if (auto child = ChildProcess::Start(spec)) {
        WaitForShell(*child);
        break;
      }
    }
  }
  parts_.frontend.Resume();
  DiscardInput();
  running_shell_ = false;
  presented_once_ = false;  // the front-end repaints on Resume; show the model again anyway
}

void Console::WaitForShell(ChildProcess& shell) {
  while (!shell.TryWait()) {
    if (!parts_.frontend.KeepAlive(kWaitSliceMs)) {
      shell.Wait();
      return;
    }
  }
}

void Console::ShowNoShellNotice(const std::string& why) {
  // The program's own screen is drawn anew after the shell, so the notice may stand on it.
  constexpr int kNoticeRow = 4;
  constexpr int kNoticeCol = 17;
  const ScreenModel::CursorState cursor = screen_.SaveCursor();
  WriteAt(kNoticeRow, kNoticeCol, why);
  WriteAt(kNoticeRow + 1, kNoticeCol, "Press a key to go back.");
  screen_.RestoreCursor(cursor);
  while (key_buffer_.empty()) {
    ++key_looks_;
    PumpInput(kWaitSliceMs);
    ServeKeyEvents();
  }
  key_buffer_.pop_front();
}

// ---- Files ----

void Console::ListFiles(std::string_view pattern) {
  constexpr int kColumnWidth = 16;
  constexpr int kLastNameRow = 23;
  const std::vector<std::string> names = files_.Matching(pattern);
  if (names.empty()) {
    throw DeviceError(kErrFileNotFound, "no file matches " + VisibleText(pattern));
  }
  const int first_col = screen_.cursor_col();
  int row = screen_.cursor_row();
  const int last_row = std::max(row, kLastNameRow);
  int col = first_col;
  for (const std::string& name : names) {
    const int slots = static_cast<int>(name.size()) / kColumnWidth + 1;
    const int width = slots * kColumnWidth;
    if (col != first_col && col + width - 1 > ScreenModel::kCols) {
      col = first_col;
      ++row;
    }
    if (row > last_row) break;
    screen_.Locate(row, col);
    screen_.PutText(name.substr(0, static_cast<size_t>(ScreenModel::kCols - col + 1)), false);
    col += width;
  }
  if (col != first_col) ++row;
  if (row > ScreenModel::kRows) return;
  screen_.Locate(row, first_col);
  screen_.PutText(std::to_string(files_.FreeBytes()) + " Bytes free", false);
}

}  // namespace pelmo
