#pragma once

#include <termios.h>

#include <string>
#include <string_view>

namespace pelmo {

// The process's signals as a front-end needs them, in one place for every front-end (terminal,
// window, headless). Handlers only set flags and wake the front-end's poll; the front-end acts
// on the flags in its own time, so that the program unwinds normally.
//   An ending signal (every one whose default action ends the process, apart from the crash
//   signals: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, ...) makes
//   ThrowIfEnding throw ProgramEnd. A second one while the program is stuck puts the terminal
//   back (when one is registered) and ends the process by that signal at once. One the program
//   was started with ignored stays ignored.
//   SIGWINCH makes TakeResized true once.
//   SIGTSTP, while a terminal is registered (or after DeferStops), makes TakeStopRequest true
//   once: the front-end gives the terminal back and calls StopNow. Otherwise the process stops
//   at once; a second SIGTSTP while the program is stuck gives the terminal back in the handler
//   and stops. SIGCONT (after any stop, a SIGSTOP too) makes TakeContinued true once: the
//   front-end takes the terminal again.
// Only one object of this class may live at a time: the handlers are the process's.
class ProcessSignals {
 public:
  ProcessSignals();
  ~ProcessSignals();
  ProcessSignals(const ProcessSignals&) = delete;
  ProcessSignals& operator=(const ProcessSignals&) = delete;

  // Readable once a signal has come; a front-end polls it beside its input.
  int wake_fd() const { return wake_read_; }
  // Empties the wake pipe, once the flags have been looked at.
  void Drain() const;

  // The ending signal that came first; 0 while none has.
  int ending_signal() const;
  // Throws ProgramEnd{128 + signal, "pelmo: stopped by SIGxxx"} once an ending signal has come
  // (after a hang-up with no message: nobody is left to read it).
  void ThrowIfEnding() const;
  // Whether the terminal's size changed since the last call.
  bool TakeResized();
  // Whether a stop (SIGTSTP) waits for the terminal to be given back; once it is, StopNow.
  bool TakeStopRequest();
  // Stops the process as SIGTSTP would without a handler; returns once it is continued.
  void StopNow();
  // Whether the process was continued since the last call.
  bool TakeContinued();
  // A front-end without a terminal to give back that still looks at TakeStopRequest: a stop
  // waits for it too, so that the program can put things right before it stops.
  void DeferStops();

  // The terminal that a handler puts back on its own when the program is stuck (a second ending
  // signal or stop): its modes as they were before the program took it, and the bytes that
  // leave the program's screen.
  // `leave_bytes` must outlive the registration (a literal).
  void RegisterTerminal(int tty_fd, int out_fd, const termios& modes, std::string_view leave_bytes);
  // The terminal has been put back (or let go for a shell): no handler touches it.
  void UnregisterTerminal();

 private:
  int wake_read_ = -1;
  int wake_write_ = -1;
};

// The name of a signal: "SIGTERM", "SIGRTMIN+2"; "signal N" for one without a name.
std::string SignalName(int sig);

}  // namespace pelmo
