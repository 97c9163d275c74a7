/*
 * Checks how ProcessSignals turns signals into state the program looks at later: a noted ending
 * signal, flags for resize, stop and continue, and a descriptor that wakes a poll. The tests raise
 * real signals in their own process, or in a forked child where the process must stop. Signal
 * actions are shared by the whole process, so each test restores what it changes, and one
 * ProcessSignals must be gone before the next is made.
 */
#include "device/terminal/process_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "device/device_error.h"

namespace pelmo {
namespace {

// Sets a signal's action for the length of a test, and puts the one before back.
class ScopedAction {
 public:
  ScopedAction(int sig, void (*handler)(int)) : sig_(sig) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = handler;
    // The action in force until now is saved by the same call that replaces it.
    sigaction(sig, &action, &saved_);
  }
  ~ScopedAction() { sigaction(sig_, &saved_, nullptr); }
  // A copy would restore the saved action a second time, perhaps over a newer one.
  ScopedAction(const ScopedAction&) = delete;
  ScopedAction& operator=(const ScopedAction&) = delete;

 private:
  int sig_;
  struct sigaction saved_ {};
};

bool Readable(int fd) {
  // A timeout of 0 asks for the present state and does not wait.
  pollfd in{fd, POLLIN, 0};
  return poll(&in, 1, 0) == 1 && (in.revents & POLLIN) != 0;
}

// Returns the handler now installed for a signal; passing no new action makes sigaction a mere
// query.
void (*HandlerOf(int sig))(int) {
  struct sigaction current {};
  sigaction(sig, nullptr, &current);
  return current.sa_handler;
}

TEST(ProcessSignalsTest, EveryEndingSignalEndsTheProgramWithItsNumberAndName) {
  struct Case {
    int sig;
    int exit_code;
    const char* message;
  };
  // Exit codes follow the shell's rule of 128 plus the signal number, so SIGTERM, 15, gives 143.
  // SIGHUP alone has no message.
  const Case cases[] = {
      {SIGINT, 130, "pelmo: stopped by SIGINT"},
      {SIGTERM, 143, "pelmo: stopped by SIGTERM"},
      {SIGHUP, 129, ""},
      {SIGQUIT, 131, "pelmo: stopped by SIGQUIT"},
      {SIGUSR1, 138, "pelmo: stopped by SIGUSR1"},
      {SIGUSR2, 140, "pelmo: stopped by SIGUSR2"},
      {SIGPIPE, 141, "pelmo: stopped by SIGPIPE"},
      {SIGALRM, 142, "pelmo: stopped by SIGALRM"},
      {SIGXCPU, 152, "pelmo: stopped by SIGXCPU"},
      {SIGXFSZ, 153, "pelmo: stopped by SIGXFSZ"},
      {SIGVTALRM, 154, "pelmo: stopped by SIGVTALRM"},
      {SIGIO, 157, "pelmo: stopped by SIGIO"},
      {SIGPWR, 158, "pelmo: stopped by SIGPWR"},
      {SIGRTMIN + 2, 164, "pelmo: stopped by SIGRTMIN+2"},
  };
  for (const Case& c : cases) {
    // ProcessSignals leaves ignored signals alone, so one that the test process inherited as
    // ignored would never be noted. Declared first, this is also undone last, after ProcessSignals
    // has put the default back.
    const ScopedAction default_action(c.sig, SIG_DFL);
    ProcessSignals signals;
    EXPECT_EQ(signals.ending_signal(), 0);
    EXPECT_NO_THROW(signals.ThrowIfEnding());
    raise(c.sig);
    EXPECT_EQ(signals.ending_signal(), c.sig) << c.message;
    EXPECT_TRUE(Readable(signals.wake_fd())) << "the poll is not woken for " << c.message;
    // Draining quiets the descriptor but keeps the noted signal, so ThrowIfEnding below still
    // throws.
    signals.Drain();
    EXPECT_FALSE(Readable(signals.wake_fd()));
    try {
      signals.ThrowIfEnding();
      ADD_FAILURE() << "no ProgramEnd for " << c.message;
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, c.exit_code);
      EXPECT_EQ(end.message, c.message);
    }
  }
}

TEST(ProcessSignalsTest, ResizeIsAFlagTakenOnce) {
  ProcessSignals signals;
  EXPECT_FALSE(signals.TakeResized());
  raise(SIGWINCH);
  EXPECT_TRUE(Readable(signals.wake_fd()));
  // Taking the flag clears it, which is why the same call is false on the next line.
  EXPECT_TRUE(signals.TakeResized());
  EXPECT_FALSE(signals.TakeResized());
  EXPECT_EQ(signals.ending_signal(), 0);
}

// A plain int is enough: raise runs the handler in this thread before it returns.
int g_own_handler_calls = 0;
void OwnHandler(int) { ++g_own_handler_calls; }

TEST(ProcessSignalsTest, HandlersBeforeComeBackAndIgnoredSignalsStayIgnored) {
  const ScopedAction own(SIGUSR1, OwnHandler);
  const ScopedAction ignored(SIGUSR2, SIG_IGN);
  // Compared with itself later and not with the default, since a sanitizer may have installed a
  // handler.
  void (*const segv_before)(int) = HandlerOf(SIGSEGV);
  {
    ProcessSignals signals;
    raise(SIGUSR2);
    EXPECT_EQ(signals.ending_signal(), 0) << "an ignored signal ended the program";
    EXPECT_EQ(HandlerOf(SIGUSR2), SIG_IGN);
    // The crash signals are the sanitizers'.
    EXPECT_EQ(HandlerOf(SIGSEGV), segv_before);
    EXPECT_NE(HandlerOf(SIGUSR1), OwnHandler);
  }
  // Counting starts after ProcessSignals is gone, so the one call expected proves that the earlier
  // handler is back.
  g_own_handler_calls = 0;
  raise(SIGUSR1);
  EXPECT_EQ(g_own_handler_calls, 1);
}

TEST(ProcessSignalsTest, WithNoTerminalToGiveBackAStopStopsAtOnceAndContinueIsNoted) {
  const pid_t child = fork();
  if (child == 0) {
    // A group of its own with its parent outside it: the kernel drops a stop signal to a group
    // that no parent in the session watches (as when the tests run under setsid or a CI runner).
    setpgid(0, 0);
    ProcessSignals signals;
    raise(SIGTSTP);  // stopped in here
    // The child reports through its exit status, and _exit keeps it from running the test
    // program's own exit handlers. After the continue, the continue flag must be set and no stop
    // request left over.
    _exit(signals.TakeContinued() && !signals.TakeStopRequest() ? 0 : 1);
  }
  int status = 0;
  // WUNTRACED makes the wait return for a child that has stopped, not just for one that has ended.
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  EXPECT_TRUE(WIFSTOPPED(status)) << "status " << status;
  kill(child, SIGCONT);
  // The second wait is for the end of the child and also reaps it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(ProcessSignalsTest, OnlyOneCatchesTheSignalsAtATime) {
  ProcessSignals first;
  EXPECT_THROW(ProcessSignals second, std::logic_error);
}

TEST(ProcessSignalsTest, SignalNames) {
  EXPECT_EQ(SignalName(SIGQUIT), "SIGQUIT");
  // Real-time signals are named by their distance from SIGRTMIN, and a number without a name falls
  // back to the number itself.
  EXPECT_EQ(SignalName(SIGRTMIN), "SIGRTMIN+0");
  EXPECT_EQ(SignalName(0), "signal 0");
}

}  // namespace
}  // namespace pelmo
