#include "device/terminal/process_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <stdexcept>

#include "device/device_error.h"

namespace pelmo {
namespace {

// Every signal whose default action ends the process, so that none of them can leave the
// terminal raw: the real-time signals too (added when the handlers go in, their numbers are not
// constants). Left alone: the crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS),
// which the sanitizers report, SIGTRAP, which belongs to a debugger, and SIGPROF, to a profiler.
constexpr std::array kEndSignals = {SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1,   SIGUSR2,
                                    SIGPIPE, SIGALRM,   SIGTERM, SIGSTKFLT, SIGXCPU,
                                    SIGXFSZ, SIGVTALRM, SIGIO,   SIGPWR};

struct SignalNameRow {
  int sig;
  std::string_view name;
};
constexpr std::array<SignalNameRow, 18> kSignalNames = {{
    {SIGHUP, "SIGHUP"},
    {SIGINT, "SIGINT"},
    {SIGQUIT, "SIGQUIT"},
    {SIGUSR1, "SIGUSR1"},
    {SIGUSR2, "SIGUSR2"},
    {SIGPIPE, "SIGPIPE"},
    {SIGALRM, "SIGALRM"},
    {SIGTERM, "SIGTERM"},
    {SIGSTKFLT, "SIGSTKFLT"},
    {SIGXCPU, "SIGXCPU"},
    {SIGXFSZ, "SIGXFSZ"},
    {SIGVTALRM, "SIGVTALRM"},
    {SIGIO, "SIGIO"},
    {SIGPWR, "SIGPWR"},
    {SIGWINCH, "SIGWINCH"},
    {SIGTSTP, "SIGTSTP"},
    {SIGCONT, "SIGCONT"},
    {SIGSTOP, "SIGSTOP"},
}};

// What the handlers share with the program. A handler only sets flags and writes the wake pipe;
// when the program is stuck and the user insists, it also puts the terminal back itself
// (tcsetattr and write) and lets the signal take its default action.
volatile sig_atomic_t g_end_signal = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_stop_requested = 0;
volatile sig_atomic_t g_stops_deferred = 0;
int g_wake_fd = -1;
// The registered terminal; g_tty_registered guards the rest, which is only written while it is 0.
volatile sig_atomic_t g_tty_registered = 0;
int g_tty_fd = -1;
int g_tty_out_fd = -1;
termios g_tty_modes{};
std::string_view g_tty_leave;

bool g_alive = false;  // one ProcessSignals at a time
std::array<struct sigaction, NSIG> g_saved{};
std::array<bool, NSIG> g_installed{};

void WakeUp() {
  if (g_wake_fd < 0) return;
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_wake_fd, &byte, 1);
  errno = saved_errno;
}

// Puts the registered terminal back as it was before the program took it.
void GiveTerminalBack() {
  if (g_tty_registered == 0) return;
  [[maybe_unused]] const ssize_t n = write(g_tty_out_fd, g_tty_leave.data(), g_tty_leave.size());
  tcsetattr(g_tty_fd, TCSANOW, &g_tty_modes);
}

void OnEndSignal(int sig) {
  if (g_end_signal != 0) {
    // The program did not come round to ending after the first one: it is stuck, and the user
    // insists. The terminal goes back here, and the signal does what it would have done.
    GiveTerminalBack();
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  g_end_signal = sig;
  WakeUp();
}

void OnResize(int) {
  g_resized = 1;
  WakeUp();
}

// Stops the process by SIGTSTP's default action, and returns once it is continued.
void StopByDefault() {
  struct sigaction stop {};
  sigemptyset(&stop.sa_mask);
  stop.sa_handler = SIG_DFL;
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t just_stop;
  sigemptyset(&just_stop);
  sigaddset(&just_stop, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &just_stop, nullptr);
  raise(SIGTSTP);  // stopped here until SIGCONT
  sigaction(SIGTSTP, &ours, nullptr);
}

// A stop from outside (kill -TSTP; Ctrl+Z is a plain key in raw mode). With a terminal to give
// back, the front-end does that first, at its next look at the keys, and then stops. With none,
// the process stops at once, as it would without a handler. A second one while the program is
// stuck gives the terminal back here and stops.
void OnStop(int) {
  const int saved_errno = errno;
  if (g_tty_registered == 0 && g_stops_deferred == 0) {
    StopByDefault();
  } else if (g_stop_requested == 0) {
    g_stop_requested = 1;
    WakeUp();
  } else {
    GiveTerminalBack();
    StopByDefault();
    g_stop_requested = 0;
    g_continued = 1;
    WakeUp();
  }
  errno = saved_errno;
}

// Also after a SIGSTOP, which no handler sees: whatever the shell did with the terminal
// meanwhile, the program takes it again.
void OnContinue(int) {
  g_continued = 1;
  WakeUp();
}

// A signal the program was started with ignored (nohup, a job in the background of a shell
// without job control) stays ignored: whoever started it meant it so.
void Install(int sig, void (*handler)(int), int flags, bool keep_ignored) {
  if (keep_ignored) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = handler;
  action.sa_flags = flags;
  const auto index = static_cast<size_t>(sig);
  if (sigaction(sig, &action, &g_saved[index]) == 0) g_installed[index] = true;
}

}  // namespace

ProcessSignals::ProcessSignals() {
  if (g_alive) throw std::logic_error("the process's signals are already caught");
  g_alive = true;
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read_ = fds[0];
    wake_write_ = fds[1];
  }
  g_end_signal = 0;
  g_resized = 0;
  g_continued = 0;
  g_stop_requested = 0;
  g_stops_deferred = 0;
  g_wake_fd = wake_write_;
  for (const int sig : kEndSignals) Install(sig, OnEndSignal, 0, true);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Install(sig, OnEndSignal, 0, true);
  Install(SIGWINCH, OnResize, SA_RESTART, false);
  Install(SIGTSTP, OnStop, SA_RESTART, true);
  Install(SIGCONT, OnContinue, SA_RESTART, false);
}

ProcessSignals::~ProcessSignals() {
  UnregisterTerminal();
  for (size_t sig = 0; sig < g_installed.size(); ++sig) {
    if (!g_installed[sig]) continue;
    sigaction(static_cast<int>(sig), &g_saved[sig], nullptr);
    g_installed[sig] = false;
  }
  g_wake_fd = -1;
  if (wake_read_ >= 0) close(wake_read_);
  if (wake_write_ >= 0) close(wake_write_);
  g_alive = false;
}

void ProcessSignals::Drain() const {
  char buffer[64];
  while (wake_read_ >= 0 && read(wake_read_, buffer, sizeof buffer) > 0) {
  }
}

int ProcessSignals::ending_signal() const { return g_end_signal; }

void ProcessSignals::ThrowIfEnding() const {
  const int sig = g_end_signal;
  if (sig == 0) return;
  throw ProgramEnd{128 + sig,
                   sig == SIGHUP ? std::string() : "pelmo: stopped by " + SignalName(sig)};
}

bool ProcessSignals::TakeResized() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

bool ProcessSignals::TakeStopRequest() {
  if (g_stop_requested == 0) return false;
  g_stop_requested = 0;
  return true;
}

void ProcessSignals::StopNow() { StopByDefault(); }

bool ProcessSignals::TakeContinued() {
  if (g_continued == 0) return false;
  g_continued = 0;
  return true;
}

void ProcessSignals::DeferStops() { g_stops_deferred = 1; }

void ProcessSignals::RegisterTerminal(int tty_fd, int out_fd, const termios& modes,
                                      std::string_view leave_bytes) {
  g_tty_registered = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_tty_fd = tty_fd;
  g_tty_out_fd = out_fd;
  g_tty_modes = modes;
  g_tty_leave = leave_bytes;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_tty_registered = 1;
}

void ProcessSignals::UnregisterTerminal() { g_tty_registered = 0; }

std::string SignalName(int sig) {
  for (const SignalNameRow& row : kSignalNames) {
    if (row.sig == sig) return std::string(row.name);
  }
  if (sig >= SIGRTMIN && sig <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(sig - SIGRTMIN);
  return "signal " + std::to_string(sig);
}

}  // namespace pelmo
