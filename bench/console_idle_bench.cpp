// How much processor time the console takes while the program waits for a key with nothing
// else to do, and what one key poll costs when the link keeps the loop busy.
//
//   build/bench/console_idle_bench [seconds]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "device/clock.h"
#include "device/console.h"
#include "device/frontend.h"
#include "device/printer.h"
#include "device/speaker.h"

namespace {

using pelmo::bench::QuietFrontend;

using pelmo::bench::NullPrinter;

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  QuietFrontend frontend;
  pelmo::SystemClock clock;
  pelmo::SilentSpeaker speaker;
  NullPrinter printer;
  pelmo::Console console({frontend, clock, speaker, printer, "."});

  // A key wait that does nothing but poll the keyboard.
  long idle_polls = 0;
  const double wall0 = clock.MonotonicSeconds();
  const double cpu0 = CpuSeconds();
  while (clock.MonotonicSeconds() - wall0 < seconds) {
    console.PollKey();
    ++idle_polls;
  }
  const double idle_wall = clock.MonotonicSeconds() - wall0;
  const double idle_cpu = CpuSeconds() - cpu0;

  // A poll loop kept busy by the link: each pass notes activity, so no poll waits.
  constexpr long kBusyPolls = 200000;
  const double busy0 = CpuSeconds();
  for (long i = 0; i < kBusyPolls; ++i) {
    console.NoteActivity();
    console.PollKey();
  }
  const double busy_ns = (CpuSeconds() - busy0) / kBusyPolls * 1e9;

  std::printf("idle key wait: %.1f%% of one core (%.0f polls/s over %.1f s)\n",
              100.0 * idle_cpu / idle_wall, static_cast<double>(idle_polls) / idle_wall, idle_wall);
  std::printf("busy key poll: %.0f ns per PollKey\n", busy_ns);
  std::printf("command: %s %.1f\n", argv[0], seconds);
  return 0;
}
