// How fast a frequency scan steps: scan steps (the dial lock, the frequency, one poll and one
// bar) against the simulated radio paced at 4800 baud, as a ratio to what the line allows for
// the bytes the steps put on it both ways.
//
//   scan_step_bench [--seconds S]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "common/session.h"
#include "device/clock.h"
#include "device/console.h"
#include "device/key_press.h"
#include "device/printer.h"
#include "device/speaker.h"
#include "device/terminal/headless_frontend.h"
#include "link/command_set.h"
#include "link/radio_link.h"
#include "link/serial_port.h"
#include "link/station.h"
#include "program/main_frame.h"
#include "scan/scan_engine.h"
#include "scan/scan_state.h"

namespace pelmo {
namespace {

using bench::Steady;

using bench::SecondsSince;

using bench::NullPrinter;

// Counts the bytes of the port it wraps both ways and marks the start of every scan step (its
// dial lock). After `seconds` of steps it types ESC, which the step's key test takes.
class StepCountingPort : public SerialPort {
 public:
  StepCountingPort(std::unique_ptr<SerialPort> port, HeadlessFrontend& frontend, double seconds)
      : port_(std::move(port)), frontend_(frontend), seconds_(seconds) {}

  void Write(std::span<const uint8_t> bytes) override {
    for (const uint8_t byte : bytes) {
      frame_[frame_bytes_++] = byte;
      if (frame_bytes_ < frame_.size()) continue;
      frame_bytes_ = 0;
      if (frame_[4] == opcode::kDialLock) StepStarts();
    }
    port_->Write(bytes);
    line_bytes_ += bytes.size();
  }
  size_t Read(std::span<uint8_t> buffer, int wait_ms) override {
    const size_t n = port_->Read(buffer, wait_ms);
    line_bytes_ += n;
    return n;
  }
  std::string Describe() const override { return port_->Describe(); }

  int measured_steps = 0;
  size_t measured_bytes = 0;
  double measured_s = 0;

 private:
  // The first steps settle the poll's pass counters; from the third dial lock on the steps are
  // measured, each from its own lock to the next one.
  static constexpr int kSettlingSteps = 2;

  void StepStarts() {
    ++locks_;
    if (locks_ == kSettlingSteps + 1) {
      start_ = Steady::now();
      start_bytes_ = line_bytes_;
      return;
    }
    if (locks_ <= kSettlingSteps + 1 || measured_steps > 0) return;
    const double wall_s = SecondsSince(start_);
    if (wall_s < seconds_) return;
    measured_steps = locks_ - kSettlingSteps - 1;
    measured_bytes = line_bytes_ - start_bytes_;
    measured_s = wall_s;
    frontend_.PushKey(KeyPress{static_cast<uint8_t>(kEsc.ch())});
  }

  std::unique_ptr<SerialPort> port_;
  HeadlessFrontend& frontend_;
  double seconds_;
  Frame frame_{};
  size_t frame_bytes_ = 0;
  size_t line_bytes_ = 0;
  int locks_ = 0;
  Steady::time_point start_;
  size_t start_bytes_ = 0;
};

FrequencyDigits Digits(const std::string& seven) {
  FrequencyDigits digits;
  for (size_t i = 0; i < digits.size(); ++i) digits[i] = seven.substr(i, 1);
  return digits;
}

void ScanSteps(double seconds) {
  HeadlessFrontend frontend;  // no screen: the program's own work alone
  SystemClock clock;
  SilentSpeaker speaker;
  NullPrinter printer;
  Console console(
      ConsoleParts{frontend, clock, speaker, printer, std::filesystem::temp_directory_path()});
  SimPortOptions sim;
  sim.paced = true;
  ComPorts ports;
  ports.com1 = "sim";
  ports.sim = sim;
  StepCountingPort* counter = nullptr;
  RadioLink link(console, ports, [&](const std::string& name) {
    auto port = std::make_unique<StepCountingPort>(OpenSerialPort(name, sim), frontend, seconds);
    counter = port.get();
    return std::unique_ptr<SerialPort>(std::move(port));
  });
  Station station{console, link};
  link.OpenLink("1");
  DrawMainFrame(console);

  Session session(station);
  // No tones: a tone lasts its real time on the system clock.
  session.settings.sound_mode = SoundMode::kOff;
  session.settings.meter_reset_limit = 30;
  ScanState scan(session);
  // 1 kHz steps from 14 MHz up: far more steps than the run takes, and no pauses on the way.
  scan.entry.start_digits = Digits("1400000");
  scan.entry.stop_digits = Digits("2900000");
  scan.entry.step_digits = {"0", "1", "0", "0"};
  scan.entry.step_text = "0100";
  scan.loop_answer = "N";
  scan.wait_answer = "N";
  scan.pause_enabled = false;
  scan.pause_threshold = 259;
  StartManualScan(scan);

  const double line_s = static_cast<double>(counter->measured_bytes) * kLineByteSeconds;
  const double steps = counter->measured_steps;
  std::printf(
      "paced:    %d scan steps in %.2f s = %.2f steps/s; %.1f line bytes a step, line limit "
      "%.2f steps/s; ratio %.3f (target >= 0.95)\n",
      counter->measured_steps, counter->measured_s, steps / counter->measured_s,
      static_cast<double>(counter->measured_bytes) / steps, steps / line_s,
      line_s / counter->measured_s);
}

}  // namespace
}  // namespace pelmo

int main(int argc, char** argv) {
  double seconds = 5;
  if (argc == 3 && std::string(argv[1]) == "--seconds") {
    seconds = std::atof(argv[2]);
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--seconds S]\n", argv[0]);
    return 2;
  }
  const std::string command = pelmo::bench::CommandLine(argc, argv);
  std::printf("command:  %s\n", command.c_str());
  pelmo::ScanSteps(seconds);
  return 0;
}
