// How fast the memory file functions move the 99 channels against the simulated radio paced at
// 4800 baud: the save (99 exchanges of a 5-byte request and a 16-byte record) and the programming
// of the saved file, each as a ratio to what the line allows for its bytes. Their fixed pauses
// (the clicks of clearing the lower area, the waits after each channel and after DONE) are given
// apart.
//
//   memory_transfer_bench [--runs N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "common/session.h"
#include "device/clock.h"
#include "device/console.h"
#include "device/printer.h"
#include "device/speaker.h"
#include "device/terminal/headless_frontend.h"
#include "link/command_set.h"
#include "link/radio_link.h"
#include "link/serial_port.h"
#include "link/sim_port.h"
#include "link/station.h"
#include "memory/memory_state.h"
#include "memory/memory_transfer.h"
#include "program/main_frame.h"
#include "sim/radio_model.h"

namespace pelmo {
namespace {

using bench::Steady;

double SteadySeconds() {
  return std::chrono::duration<double>(Steady::now().time_since_epoch()).count();
}

using bench::NullPrinter;

// The system clock, keeping the time the console spends asleep on it: with the headless
// front-end, which never waits, that is every pause and tone of the program.
class PauseTimingClock : public Clock {
 public:
  LocalTime Now() override { return clock_.Now(); }
  double MonotonicSeconds() override { return clock_.MonotonicSeconds(); }
  void SleepMs(int ms) override {
    const double start_s = SteadySeconds();
    clock_.SleepMs(ms);
    asleep_s += SteadySeconds() - start_s;
  }

  double asleep_s = 0;

 private:
  SystemClock clock_;
};

// What the line carried while one transfer ran.
struct LineFigures {
  int frames = 0;
  size_t bytes_out = 0;
  size_t bytes_in = 0;
  double first_write_s = -1;  // steady seconds
  double last_read_s = -1;
  // When the last byte written has reached the radio: writes do not wait for the line, so the
  // bytes queue behind each other at 11 bit times each.
  double line_free_s = 0;
  // The line left empty between the first frame and the last byte written.
  double idle_s = 0;
  // The line's rest between the first clarifier clear of a record and its repetition (where
  // the programming pauses 1,000 passes), and after each channel write (100 passes).
  double clear_pause_idle_s = 0;
  int clear_pauses = 0;
  double write_pause_idle_s = 0;
  int write_pauses = 0;

  double LineSeconds() const {
    return static_cast<double>(bytes_out + bytes_in) * kLineByteSeconds;
  }
};

// The simulated radio's port, measuring the line on the program's side of it.
class MeasuringPort : public SerialPort {
 public:
  explicit MeasuringPort(std::unique_ptr<SimPort> port) : port_(std::move(port)) {}

  void Write(std::span<const uint8_t> bytes) override {
    const double now_s = SteadySeconds();
    if (figures.first_write_s < 0) {
      figures.first_write_s = now_s;
    } else {
      const double rest_s = std::max(0.0, now_s - line_free_s_);
      figures.idle_s += rest_s;
      NoteRest(rest_s);
    }
    line_free_s_ = std::max(now_s, line_free_s_) + bytes.size() * kLineByteSeconds;
    figures.line_free_s = line_free_s_;
    figures.bytes_out += bytes.size();
    for (const uint8_t byte : bytes) {
      frame_[frame_bytes_++] = byte;
      if (frame_bytes_ < frame_.size()) continue;
      frame_bytes_ = 0;
      ++figures.frames;
      previous_ = last_;
      last_ = frame_;
    }
    port_->Write(bytes);
  }
  size_t Read(std::span<uint8_t> buffer, int wait_ms) override {
    const size_t n = port_->Read(buffer, wait_ms);
    if (n > 0) {
      figures.bytes_in += n;
      figures.last_read_s = SteadySeconds();
    }
    return n;
  }
  std::string Describe() const override { return port_->Describe(); }

  sim::RadioState& radio() { return port_->radio().model().state(); }
  // Starts the figures of the next transfer.
  void Begin() {
    figures = {};
    last_ = previous_ = {};
  }
  // Waits until the last byte written has reached the radio.
  void Drain() const {
    const double left_s = line_free_s_ - SteadySeconds();
    if (left_s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left_s));
  }

  LineFigures figures;

 private:
  static constexpr Frame kClarifierClear = ClearClarifier();

  // The line's rest before the frame about to go out, which follows `last_`; `previous_` came
  // before that.
  void NoteRest(double rest_s) {
    if (frame_bytes_ != 0) return;
    if (last_ == kClarifierClear && previous_ != kClarifierClear) {
      figures.clear_pause_idle_s += rest_s;
      ++figures.clear_pauses;
    } else if (last_[4] == opcode::kWriteMemory && last_[2] == 0) {
      figures.write_pause_idle_s += rest_s;
      ++figures.write_pauses;
    }
  }

  std::unique_ptr<SimPort> port_;
  Frame frame_{};
  size_t frame_bytes_ = 0;
  Frame last_{};
  Frame previous_{};
  double line_free_s_ = 0;
};

// 99 channels with data, of every mode whose record programming reproduces (LSB and USB with
// their four filters, AM wide and narrow, FM with its repeater shifts), clarifiers and offsets
// of both signs, every fifth channel marked SKIP: each programmed with its full sequence.
sim::DataRecord BenchChannel(int channel) {
  using sim::Mode;
  constexpr Mode kModes[] = {Mode::kLsb, Mode::kUsb, Mode::kAm, Mode::kFm};
  sim::VfoState vfo;
  vfo.freq_10hz = 350000 + static_cast<uint32_t>(channel) * 25000;  // 3.5 MHz + 250 kHz each
  vfo.mode = kModes[channel % 4];
  vfo.filter = vfo.mode == Mode::kAm   ? (channel % 8 == 2 ? 4 : 0)
               : vfo.mode == Mode::kFm ? 0
                                       : static_cast<uint8_t>(channel % 4);
  vfo.rx_clarifier = channel % 3 == 1;
  vfo.tx_clarifier = channel % 3 == 2;
  vfo.clarifier_offset_10hz = (channel % 2 == 0 ? 1 : -1) * channel * 10;
  if (vfo.mode == Mode::kFm) vfo.shift = static_cast<sim::RepeaterShift>(channel % 3);
  sim::DataRecord record = sim::RecordFromVfo(vfo);
  if (channel % 5 == 0) record[14] = sim::kSkipMark;
  return record;
}

// A station directory of the bench's own, removed at the end.
struct BenchDirectory {
  BenchDirectory()
      : path(std::filesystem::temp_directory_path() /
             ("pelmo-memory-bench-" + std::to_string(Steady::now().time_since_epoch().count()))) {
    std::filesystem::create_directories(path);
  }
  ~BenchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

constexpr int kChannels = 99;
constexpr double kSaveLineLimitS = kChannels * 21 * kLineByteSeconds;
constexpr double kMs = 1000.0;

void PrintSave(const LineFigures& line, double wall_s, double pauses_s) {
  if (line.frames == 0) {
    std::printf("save:     nothing went out on the line\n");
    return;
  }
  const double exchanges_s = line.last_read_s - line.first_write_s;
  std::printf(
      "save:     %d exchanges, %zu line bytes, line limit %.3f s (99*21*11/4800); exchanges "
      "%.3f s; ratio %.3f (target >= 0.97)\n"
      "          the call %.3f s: fixed pauses %.3f s (clicks, the wait after DONE) apart, "
      "%.3f s of its own\n",
      line.frames, line.bytes_out + line.bytes_in, kSaveLineLimitS, exchanges_s,
      line.LineSeconds() / exchanges_s, wall_s, pauses_s, wall_s - exchanges_s - pauses_s);
}

void PrintProgramming(const LineFigures& line, double end_s, double wall_s, double pauses_s,
                      int agreeing) {
  if (line.frames == 0) {
    std::printf("program:  nothing went out on the line\n");
    return;
  }
  const double span_s = line.line_free_s - line.first_write_s;
  // The rests are the programming's own gaps at the radio (after each first clarifier clear and
  // each channel write); the ratio counts the time the line was busy or should have been.
  const double busy_s = span_s - line.idle_s;
  std::printf(
      "program:  %d frames, %zu line bytes, line limit %.3f s; first frame to the last byte at "
      "the radio %.3f s, of which the line rested %.3f s at the gaps; ratio %.3f with the gaps, "
      "%.3f without\n"
      "          the gaps: %.1f ms at the %d waits after a first clarifier clear (%.2f ms each), "
      "%.1f ms at the %d waits after a channel write\n"
      "          the call %.3f s: waiting %.3f s (for the line to empty, the gaps, clicks, the "
      "wait after DONE), %.3f s of its own\n"
      "          the call returned %.3f s after the last byte reached the radio; channels read "
      "back as saved: %d of %d\n",
      line.frames, line.bytes_out, line.LineSeconds(), span_s, line.idle_s,
      line.LineSeconds() / span_s, line.LineSeconds() / busy_s, line.clear_pause_idle_s * kMs,
      line.clear_pauses,
      line.clear_pauses > 0 ? line.clear_pause_idle_s * kMs / line.clear_pauses : 0.0,
      line.write_pause_idle_s * kMs, line.write_pauses, wall_s, pauses_s, wall_s - pauses_s,
      end_s - line.line_free_s, agreeing, kChannels);
}

void Transfers(int runs) {
  HeadlessFrontend frontend;  // no screen and no keys: the program's own work alone
  PauseTimingClock clock;
  SilentSpeaker speaker;
  NullPrinter printer;
  const BenchDirectory dir;
  Console console(ConsoleParts{frontend, clock, speaker, printer, dir.path});
  SimPortOptions sim;
  sim.paced = true;
  ComPorts ports;
  ports.com1 = "sim";
  ports.sim = sim;
  MeasuringPort* port = nullptr;
  RadioLink link(console, ports, [&](const std::string&) {
    auto measuring = std::make_unique<MeasuringPort>(std::make_unique<SimPort>(sim));
    port = measuring.get();
    return std::unique_ptr<SerialPort>(std::move(measuring));
  });
  Station station{console, link};
  link.OpenLink("1");
  DrawMainFrame(console);
  Session session(station);
  // No tones: a tone lasts its real time on the system clock.
  session.settings.sound_mode = SoundMode::kOff;
  session.settings.meter_reset_limit = 30;

  sim::RadioState& radio = port->radio();
  for (int channel = 1; channel <= kChannels; ++channel) {
    radio.memories[channel - 1] = BenchChannel(channel);
  }
  const auto saved_channels = radio.memories;
  for (int run = 0; run < runs; ++run) {
    MemoryState memory(session);
    port->Begin();
    clock.asleep_s = 0;
    double start_s = SteadySeconds();
    SaveAllMemories(memory, "BENCH.MEM");
    PrintSave(port->figures, SteadySeconds() - start_s, clock.asleep_s);

    // Programming into an empty radio, so that every channel it reads back was written.
    for (sim::DataRecord& record : radio.memories) record = sim::DataRecord{sim::kEmptyChannelByte};
    port->Begin();
    clock.asleep_s = 0;
    start_s = SteadySeconds();
    ProgramMemoriesFromFile(memory, "BENCH.MEM");
    const double end_s = SteadySeconds();
    port->Drain();
    int agreeing = 0;
    for (size_t i = 0; i < radio.memories.size(); ++i) {
      if (radio.memories[i] == saved_channels[i]) ++agreeing;
    }
    PrintProgramming(port->figures, end_s, end_s - start_s, clock.asleep_s, agreeing);
  }
}

}  // namespace
}  // namespace pelmo

int main(int argc, char** argv) {
  int runs = 1;
  if (argc == 3 && std::string(argv[1]) == "--runs") {
    runs = std::atoi(argv[2]);
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
    return 2;
  }
  const std::string command = pelmo::bench::CommandLine(argc, argv);
  std::printf("command:  %s\n", command.c_str());
  try {
    pelmo::Transfers(runs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "memory_transfer_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
