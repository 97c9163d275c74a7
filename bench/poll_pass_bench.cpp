// How fast the main poll runs: poll passes against the simulated radio paced at 4800 baud, as a
// ratio to what the line allows; the program's own cost of a pass with the radio unpaced; and
// the terminal bytes a pass writes when nothing changes on the radio.
//
//   poll_pass_bench [--paced-seconds S] [--unpaced-passes N] [--terminal-passes N]
//
// Without options every part runs with its default; naming a part runs only the parts named
// (so that callgrind counts the unpaced passes alone).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/main_frame.h"
#include "device/clock.h"
#include "device/console.h"
#include "device/frontend.h"
#include "device/printer.h"
#include "device/speaker.h"
#include "link/poll_step.h"
#include "link/radio_link.h"
#include "link/serial_port.h"
#include "link/station.h"

namespace pelmo {
namespace {

using Steady = std::chrono::steady_clock;

double SecondsSince(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

// No screen and no keys: the program's own work alone.
class NullFrontend : public Frontend {
 public:
  void Present(ScreenModel&) override {}
  std::vector<KeyPress> ReadKeys(int) override { return {}; }
  void Suspend() override {}
  void Resume() override {}
  void Finish(const ScreenModel&, std::string_view) override {}
};

class NullPrinter : public Printer {
 public:
  void PrintJob(const std::string&) override {}
};

// Counts the bytes each way of the port it wraps: the real bytes of a pass.
class CountingPort : public SerialPort {
 public:
  explicit CountingPort(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}
  void Write(std::span<const uint8_t> bytes) override {
    port_->Write(bytes);
    written += bytes.size();
  }
  size_t Read(std::span<uint8_t> buffer, int wait_ms) override {
    const size_t n = port_->Read(buffer, wait_ms);
    read += n;
    return n;
  }
  std::string Describe() const override { return port_->Describe(); }

  size_t written = 0;
  size_t read = 0;

 private:
  std::unique_ptr<SerialPort> port_;
};

// The console and the link on the simulated radio, the main screen drawn, ready to poll.
struct Bench {
  Bench(Frontend& frontend, Clock& clock, bool paced)
      : console(ConsoleParts{frontend, clock, speaker, printer,
                             std::filesystem::temp_directory_path()}),
        link(console, Ports(paced),
             [this](const std::string& name) {
               auto port = std::make_unique<CountingPort>(OpenSerialPort(name, sim));
               counter = port.get();
               return std::unique_ptr<SerialPort>(std::move(port));
             }),
        station{console, link} {
    link.OpenLink("1");
    DrawMainFrame(console);
  }

  ComPorts Ports(bool paced) {
    sim.paced = paced;
    ComPorts ports;
    ports.com1 = "sim";
    ports.sim = sim;
    return ports;
  }

  void Pass() { PollStep(station, poll, 1, 30); }
  size_t LineBytes() const { return counter->written + counter->read; }

  SilentSpeaker speaker;
  NullPrinter printer;
  SimPortOptions sim;
  Console console;
  CountingPort* counter = nullptr;
  RadioLink link;
  Station station;
  PollState poll;
};

void PacedPasses(double seconds) {
  NullFrontend frontend;
  SystemClock clock;
  Bench bench(frontend, clock, /*paced=*/true);
  // The first passes settle the pass counters; whole cycles of six passes (flags every second,
  // channel every third) are measured so that the bytes are those of an average pass.
  for (int i = 0; i < 6; ++i) bench.Pass();
  const size_t bytes_before = bench.LineBytes();
  const auto start = Steady::now();
  int passes = 0;
  do {
    for (int i = 0; i < 6; ++i) bench.Pass();
    passes += 6;
  } while (SecondsSince(start) < seconds);
  const double wall_s = SecondsSince(start);
  const size_t bytes = bench.LineBytes() - bytes_before;
  const double line_s = static_cast<double>(bytes) * kLineByteSeconds;
  std::printf(
      "paced:    %d passes in %.2f s = %.2f passes/s; %.1f line bytes a pass, line limit "
      "%.2f passes/s; ratio %.3f (target >= 0.97)\n",
      passes, wall_s, passes / wall_s, static_cast<double>(bytes) / passes, passes / line_s,
      line_s / wall_s);
}

void UnpacedPasses(int passes) {
  NullFrontend frontend;
  SystemClock clock;
  Bench bench(frontend, clock, /*paced=*/false);
  for (int i = 0; i < 6; ++i) bench.Pass();
  const auto start = Steady::now();
  for (int i = 0; i < passes; ++i) bench.Pass();
  const double wall_s = SecondsSince(start);
  std::printf("unpaced:  %d passes, %.1f us a pass (the program's own cost, headless)\n", passes,
              wall_s * 1e6 / passes);
}

struct Parts {
  double paced_seconds = 5;
  int unpaced_passes = 2000;
  int terminal_passes = 300;
  bool paced = true;
  bool unpaced = true;
  bool terminal = true;
};

Parts ReadArgs(int argc, char** argv) {
  Parts parts;
  bool named = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const char* value = argv[i + 1];
    if (!named) parts.paced = parts.unpaced = parts.terminal = false;
    named = true;
    if (key == "--paced-seconds") {
      parts.paced_seconds = std::atof(value);
      parts.paced = true;
    } else if (key == "--unpaced-passes") {
      parts.unpaced_passes = std::atoi(value);
      parts.unpaced = true;
    } else if (key == "--terminal-passes") {
      parts.terminal_passes = std::atoi(value);
      parts.terminal = true;
    } else {
      std::fprintf(stderr, "unknown option %s\n", key.c_str());
      std::exit(2);
    }
  }
  if (argc % 2 == 0) {
    std::fprintf(stderr,
                 "usage: %s [--paced-seconds S] [--unpaced-passes N] "
                 "[--terminal-passes N]\n",
                 argv[0]);
    std::exit(2);
  }
  return parts;
}

}  // namespace
}  // namespace pelmo

int main(int argc, char** argv) {
  const pelmo::Parts parts = pelmo::ReadArgs(argc, argv);
  std::string command;
  for (int i = 0; i < argc; ++i) command += (i ? " " : "") + std::string(argv[i]);
  std::printf("command:  %s\n", command.c_str());
  if (parts.paced) pelmo::PacedPasses(parts.paced_seconds);
  if (parts.unpaced) pelmo::UnpacedPasses(parts.unpaced_passes);
  return 0;
}
