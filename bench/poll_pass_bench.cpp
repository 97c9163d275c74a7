// How fast the main poll runs: poll passes against the simulated radio paced at 4800 baud, as a
// ratio to what the line allows; the program's own cost of a pass with the radio unpaced; and
// the terminal bytes a pass writes when nothing changes on the radio.
//
//   poll_pass_bench [--paced-seconds S] [--unpaced-passes N] [--terminal-passes N]
//
// Without options every part runs with its default; naming a part runs only the parts named
// (so that callgrind counts the unpaced passes alone).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "device/clock.h"
#include "device/console.h"
#include "device/frontend.h"
#include "device/printer.h"
#include "device/speaker.h"
#include "device/terminal/headless_frontend.h"
#include "device/terminal/terminal_frontend.h"
#include "link/poll_step.h"
#include "link/radio_link.h"
#include "link/serial_port.h"
#include "link/station.h"
#include "program/main_frame.h"

namespace pelmo {
namespace {

using bench::Steady;

using bench::SecondsSince;

using bench::NullPrinter;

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

// A radio that always gives the same replies at once: 14.250.00 USB on both VFOs, channel 5,
// no flags, a steady meter. With it nothing changes on the screen but the time of day.
class SteadyRadioPort : public SerialPort {
 public:
  void Write(std::span<const uint8_t> bytes) override {
    for (const uint8_t byte : bytes) {
      frame_.push_back(byte);
      if (frame_.size() < 5) continue;
      Answer(frame_[3], frame_[4]);
      frame_.clear();
    }
  }
  size_t Read(std::span<uint8_t> buffer, int) override {
    const size_t n = std::min(buffer.size(), pending_.size() - next_);
    std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(next_), n, buffer.begin());
    next_ += n;
    if (next_ == pending_.size()) pending_.clear(), next_ = 0;
    return n;
  }
  std::string Describe() const override { return "steady radio"; }

 private:
  void Answer(uint8_t b4, uint8_t opcode) {
    static constexpr uint8_t kRecord[16] = {0, 0x15, 0xBE, 0x68, 0, 0, 0, 1,
                                            0, 0,    0,    0,    0, 0, 0, 0};
    auto add = [&](std::initializer_list<uint8_t> bytes) {
      pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    };
    if (opcode == 0xF7) add({40, 40, 40, 0, 0});
    if (opcode == 0xFA) add({0, 0, 0, 0x10, 0});
    if (opcode != 0x10) return;
    if (b4 == 1) add({4});
    for (int records = b4 == 3 ? 2 : (b4 == 2 ? 1 : 0); records > 0; --records) {
      pending_.insert(pending_.end(), std::begin(kRecord), std::end(kRecord));
    }
  }

  std::vector<uint8_t> frame_;
  std::vector<uint8_t> pending_;
  size_t next_ = 0;
};

class CountingSink : public TerminalSink {
 public:
  void Write(std::string_view bytes) override { count += bytes.size(); }
  size_t count = 0;
};

// The console and the link on the simulated radio, the main screen drawn, ready to poll.
struct Bench {
  // steady: the steady radio in place of the simulated one.
  Bench(Frontend& frontend, Clock& clock, bool paced, bool steady = false)
      : console(ConsoleParts{frontend, clock, speaker, printer,
                             std::filesystem::temp_directory_path()}),
        link(console, Ports(paced),
             [this, steady](const std::string& name) {
               auto port = std::make_unique<CountingPort>(
                   steady ? std::make_unique<SteadyRadioPort>() : OpenSerialPort(name, sim));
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

  void Pass() { PollStep(station, poll, SoundMode::kBeep, 30); }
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
  HeadlessFrontend frontend;  // no screen and no keys: the program's own work alone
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
  HeadlessFrontend frontend;  // no screen and no keys: the program's own work alone
  SystemClock clock;
  Bench bench(frontend, clock, /*paced=*/false);
  for (int i = 0; i < 6; ++i) bench.Pass();
  const auto start = Steady::now();
  for (int i = 0; i < passes; ++i) bench.Pass();
  const double wall_s = SecondsSince(start);
  std::printf("unpaced:  %d passes, %.1f us a pass (the program's own cost, headless)\n", passes,
              wall_s * 1e6 / passes);
}

void TerminalPasses(int passes) {
  CountingSink sink;
  int no_input[2];
  if (pipe(no_input) != 0) return;
  TerminalOptions options;
  options.input_fd = no_input[0];
  options.sink = &sink;
  options.raw_mode = false;
  options.catch_signals = false;
  options.size = [] { return std::optional<TerminalSize>(TerminalSize{80, 25}); };
  {
    TerminalFrontend frontend(options);
    // About five passes a second, as on the line: the time of day moves every fifth pass.
    FakeClock clock;
    Bench bench(frontend, clock, /*paced=*/false, /*steady=*/true);
    for (int i = 0; i < 12; ++i) {
      bench.Pass();
      clock.Advance(0.2);
    }
    bench.console.PumpInput(0);
    const size_t before = sink.count;
    size_t quiet_passes = 0;
    size_t quiet_bytes = 0;
    std::string shown_time = bench.console.TimeText();
    for (int i = 0; i < passes; ++i) {
      const std::string time = bench.console.TimeText();
      const size_t pass_start = sink.count;
      bench.Pass();
      bench.console.PumpInput(0);
      if (time == shown_time) {
        ++quiet_passes;
        quiet_bytes += sink.count - pass_start;
      }
      shown_time = time;
      clock.Advance(0.2);
    }
    const size_t bytes = sink.count - before;
    std::printf(
        "terminal: %d passes, %.1f bytes a pass on average; %.1f bytes a pass when the time of "
        "day stays (%zu passes), nothing else changing on the radio\n",
        passes, static_cast<double>(bytes) / passes,
        quiet_passes ? static_cast<double>(quiet_bytes) / static_cast<double>(quiet_passes) : 0.0,
        quiet_passes);
  }
  close(no_input[0]);
  close(no_input[1]);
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
  const std::string command = pelmo::bench::CommandLine(argc, argv);
  std::printf("command:  %s\n", command.c_str());
  if (parts.paced) pelmo::PacedPasses(parts.paced_seconds);
  if (parts.unpaced) pelmo::UnpacedPasses(parts.unpaced_passes);
  if (parts.terminal) pelmo::TerminalPasses(parts.terminal_passes);
  return 0;
}
