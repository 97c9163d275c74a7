// pelmo against Hamlib, the other CAT client this radio's users would run, each against its own
// fresh ft1000d-sim paced at 4800 baud on a pseudo-terminal: the status loops a second and how
// much of the line they use, the time to save the memory channels, and the start-up to an
// accepted radio. The bytes and line times of every figure come from the simulator's frame
// log, so both sides are counted the same way.
//
//   compare_peers [--seconds S] [--loops N] [--runs R]
//
// S: seconds of pelmo's poll passes (default 10); N: Hamlib's full-status loops (default 25; its
// minimal loop runs 2N); R: start-up runs of each side, the median shown (default 3).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/peer_line.h"
#include "bench/share_asker.h"
#include "common/session.h"
#include "device/clock.h"
#include "device/command_line.h"
#include "device/console.h"
#include "device/printer.h"
#include "device/speaker.h"
#include "device/terminal/headless_frontend.h"
#include "link/command_set.h"
#include "link/poll_step.h"
#include "link/radio_link.h"
#include "link/station.h"
#include "memory/memory_state.h"
#include "memory/memory_transfer.h"
#include "program/main_frame.h"
#include "share/flrig_server.h"
#include "share/share_radio.h"
#include "share/share_server.h"
#include "sim/radio_model.h"
#include "sim/state_file.h"
#include "tests/e2e/serial_server.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using peers::LoggedFrame;
using peers::ProgramRun;
using peers::Simulator;
using peers::SteadySeconds;
using peers::Tools;

constexpr int kChannels = 99;
// Hamlib's model number of the FT-1000D.
constexpr std::string_view kHamlibModel = "1003";
// The main loop's pass reads the flags every second pass and the channel every third: whole
// cycles of six passes give the bytes of an average pass.
constexpr int kPassCycle = 6;
constexpr int kStartupWaitMs = 10000;
constexpr double kServerWaitS = 10;
// The status update's selector that reads the record of the memory channel in its first byte.
constexpr uint8_t kMemoryRecordRead = 4;

using bench::NullPrinter;

// pelmo's console and link in this process, on the simulator's pseudo-terminal through the
// real serial port code, headless and silent, the main screen drawn.
struct PelmoStation {
  PelmoStation(const std::string& pty, const fs::path& dir)
      : console(ConsoleParts{frontend, clock, speaker, printer, dir}),
        link(console, Ports(pty)),
        station{console, link},
        session(station) {
    link.OpenLink("1");
    DrawMainFrame(console);
    // No tones: a tone lasts its real time.
    session.settings.sound_mode = SoundMode::kOff;
    session.settings.meter_reset_limit = 30;
  }
  static ComPorts Ports(const std::string& pty) {
    ComPorts ports;
    ports.com1 = pty;
    return ports;
  }
  void Pass() { PollStep(station, poll, SoundMode::kOff, session.settings.meter_reset_limit); }

  HeadlessFrontend frontend;
  SystemClock clock;
  SilentSpeaker speaker;
  NullPrinter printer;
  Console console;
  RadioLink link;
  Station station;
  Session session;
  PollState poll;
};

struct LoopFigures {
  std::string error;  // why there are no figures
  int loops = 0;
  double per_s = 0;
  double bytes_a_loop = 0;
  int answers = 0;        // of the program sharing the radio meanwhile
  int flrig_answers = 0;  // of the one on flrig's endpoint
  double LineRatio() const { return bytes_a_loop * kLineByteSeconds * per_s; }
  double LineLimitPerS() const { return 1.0 / (bytes_a_loop * kLineByteSeconds); }
};

// Loops whose frames are frames[first, first + loops * frames_a_loop): the rate from the first
// frame of the first loop to the first frame of the last, the bytes of all.
LoopFigures LoopsOfLog(std::span<const LoggedFrame> frames, int loops) {
  LoopFigures figures;
  figures.loops = loops;
  const size_t frames_a_loop = frames.size() / static_cast<size_t>(loops);
  if (frames_a_loop == 0 || frames.size() % static_cast<size_t>(loops) != 0) {
    figures.error = std::to_string(frames.size()) + " frames for " + std::to_string(loops) +
                    " loops: no whole loops";
    return figures;
  }
  const double span_s =
      frames[static_cast<size_t>(loops - 1) * frames_a_loop].time_s - frames.front().time_s;
  figures.per_s = (loops - 1) / span_s;
  figures.bytes_a_loop = static_cast<double>(peers::LineBytes(frames)) / loops;
  return figures;
}

// How pelmo's poll reaches the simulator: on its pseudo-terminal; through ser2net serving that
// pseudo-terminal as raw TCP, pelmo on its tcp: port, as a radio on another machine; or on the
// pseudo-terminal while sharing the radio with a program that asks the frequency (through the
// rigctld endpoint; or through both endpoints at once, one program on each).
enum class PollPath { kDirect, kThroughSer2net, kSharing, kSharingBoth };

const char* SimulatorName(PollPath path) {
  switch (path) {
    case PollPath::kDirect:
      return "pelmo-poll";
    case PollPath::kThroughSer2net:
      return "pelmo-poll-ser2net";
    case PollPath::kSharing:
      return "pelmo-shared";
    case PollPath::kSharingBoth:
      return "pelmo-shared-both";
  }
  return "pelmo-poll";
}

LoopFigures PelmoPoll(const Tools& tools, double seconds, PollPath path) {
  const Simulator sim(tools, SimulatorName(path));
  const bool served = path == PollPath::kThroughSer2net;
  std::optional<e2e::SerialServer> server;
  if (served) {
    server.emplace(sim.pty(), tools.work_dir);
    if (!server->Ready(kServerWaitS)) {
      LoopFigures figures;
      figures.error = "ser2net did not listen";
      return figures;
    }
  }
  PelmoStation pelmo(served ? server->PortName() : sim.pty(), tools.work_dir);
  std::optional<ShareRadio> share_radio;
  std::optional<ShareServer> share;
  std::optional<FlrigServer> flrig;
  std::unique_ptr<FrequencyAsker> asker;
  std::unique_ptr<FrequencyAsker> flrig_asker;
  if (path == PollPath::kSharing || path == PollPath::kSharingBoth) {
    share_radio.emplace(pelmo.station);
    share.emplace(*share_radio, 0);
    asker = FrequencyAsker::Rigctld(share->port());
  }
  if (path == PollPath::kSharingBoth) {
    flrig.emplace(*share_radio, 0);
    flrig_asker = FrequencyAsker::Flrig(flrig->port());
  }
  for (int i = 0; i < kPassCycle; ++i) pelmo.Pass();
  // Every frame of a pass asks for a reply and the pass waits for it, so the log holds them all
  // when the pass returns.
  const size_t first = sim.Frames().size();
  const double start_s = SteadySeconds();
  int passes = 0;
  do {
    for (int i = 0; i < kPassCycle; ++i) pelmo.Pass();
    passes += kPassCycle;
  } while (SteadySeconds() - start_s < seconds);
  const size_t end = sim.Frames().size();
  pelmo.Pass();  // its first frame ends the last measured pass on the line
  const std::vector<LoggedFrame> frames = sim.Frames();
  LoopFigures figures;
  if (asker) figures.answers = asker->answers();
  if (flrig_asker) figures.flrig_answers = flrig_asker->answers();
  figures.loops = passes;
  figures.per_s = passes / (frames[end].time_s - frames[first].time_s);
  figures.bytes_a_loop =
      static_cast<double>(peers::LineBytes(std::span(frames).subspan(first, end - first))) / passes;
  return figures;
}

std::vector<std::string> RigctlArgs(const Tools& tools, const Simulator& sim, bool vfo_args) {
  std::vector<std::string> args = {tools.rigctl.string()};
  if (vfo_args) args.emplace_back("--vfo");
  args.insert(args.end(),
              {"-m", std::string(kHamlibModel), "-r", sim.pty(), "-C", "cache_timeout=0"});
  return args;
}

// rigctl reading `loop` (its commands, one a line) `loops` times from its standard input. Its
// open is run once alone first, so that its frames can be told from the loops'.
LoopFigures HamlibLoop(const Tools& tools, const std::string& name, bool vfo_args,
                       const std::string& loop, int loops) {
  const Simulator sim(tools, name);
  const std::vector<std::string> args = RigctlArgs(tools, sim, vfo_args);
  const ProgramRun open = peers::Run(tools, args, "");
  const size_t open_frames = sim.Frames().size();
  std::string input;
  for (int i = 0; i < loops; ++i) input += loop;
  const ProgramRun run = peers::Run(tools, args, input);
  LoopFigures figures;
  if (open.status != 0 || run.status != 0) {
    figures.error = "rigctl failed: " + peers::FirstLineOf(run.errors + open.errors);
    return figures;
  }
  const std::vector<LoggedFrame> frames = sim.Frames();
  return LoopsOfLog(std::span(frames).subspan(2 * open_frames), loops);
}

struct SaveFigures {
  std::string error;  // why there are no figures, or how the program ended
  int channels = 0;
  double wall_s = 0;  // the whole call or program
  double line_s = 0;  // from the first request to the last reply byte of the channel reads
  size_t bytes = 0;
  double LineRatio() const { return static_cast<double>(bytes) * kLineByteSeconds / line_s; }
};

// The requests among `frames` that read a memory channel's record.
int ChannelReads(std::span<const LoggedFrame> frames) {
  return static_cast<int>(std::count_if(frames.begin(), frames.end(), [](const LoggedFrame& f) {
    return f.request[4] == opcode::kStatusUpdate && f.request[3] == kMemoryRecordRead &&
           f.reply_bytes == sim::kRecordBytes;
  }));
}

// 99 channels of data in the simulator's state file, of the modes both programs read alike,
// every fifth one marked SKIP.
std::string ChannelState() {
  using sim::Mode;
  constexpr Mode kModes[] = {Mode::kLsb, Mode::kUsb, Mode::kAm, Mode::kFm, Mode::kCw};
  sim::RadioState state = sim::StartState();
  for (int channel = 1; channel <= kChannels; ++channel) {
    sim::VfoState vfo;
    vfo.freq_10hz = 350000 + static_cast<uint32_t>(channel) * 25000;  // 3.5 MHz + 250 kHz each
    vfo.mode = kModes[channel % 5];
    vfo.rx_clarifier = channel % 3 == 1;
    vfo.clarifier_offset_10hz = (channel % 2 == 0 ? 1 : -1) * channel * 10;
    sim::DataRecord record = sim::RecordFromVfo(vfo);
    if (channel % 5 == 0) record[14] = sim::kSkipMark;
    state.memories[static_cast<size_t>(channel - 1)] = record;
  }
  return sim::StateText(state);
}

SaveFigures PelmoSave(const Tools& tools) {
  const Simulator sim(tools, "pelmo-save", ChannelState());
  PelmoStation pelmo(sim.pty(), tools.work_dir);
  MemoryState memory(pelmo.session);
  const size_t first = sim.Frames().size();
  const double start_s = SteadySeconds();
  SaveAllMemories(memory, "BENCH.MEM");
  SaveFigures figures;
  figures.wall_s = SteadySeconds() - start_s;
  const std::vector<LoggedFrame> frames = sim.Frames();
  const std::span<const LoggedFrame> save = std::span(frames).subspan(first);
  if (save.empty()) {
    figures.error = "nothing went out on the line";
    return figures;
  }
  figures.channels = ChannelReads(save);
  figures.line_s = peers::LineSpanSeconds(save);
  figures.bytes = peers::LineBytes(save);
  return figures;
}

// rigmem's save; its open is run alone first (as rigctl's, the same library call), so that its
// frames can be told from the channel reads.
SaveFigures HamlibSave(const Tools& tools) {
  const Simulator sim(tools, "hamlib-save", ChannelState());
  const ProgramRun open = peers::Run(tools, RigctlArgs(tools, sim, false), "");
  const size_t open_frames = sim.Frames().size();
  const fs::path file = tools.work_dir / "hamlib-save.csv";
  fs::remove(file);
  const ProgramRun run = peers::Run(tools,
                                    {tools.rigmem.string(), "-m", std::string(kHamlibModel), "-r",
                                     sim.pty(), "save", file.string()},
                                    "");
  SaveFigures figures;
  figures.wall_s = run.wall_s;
  if (open.status != 0) {
    figures.error = "rigctl could not open the radio: " + peers::FirstLineOf(open.errors);
    return figures;
  }
  if (run.status != 0) {
    figures.error = "rigmem ended with status " + std::to_string(run.status) + ": " +
                    peers::FirstLineOf(run.errors);
  }
  // The channels written to the file: every line after the header that starts with a number.
  std::ifstream csv(file);
  std::string line;
  std::getline(csv, line);
  int written = 0;
  while (std::getline(csv, line)) {
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') ++written;
  }
  figures.error +=
      (figures.error.empty() ? "" : "; ") + std::to_string(written) + " channels in its file";
  const std::vector<LoggedFrame> frames = sim.Frames();
  if (frames.size() <= 2 * open_frames) {
    if (figures.error.empty()) figures.error = "rigmem read no channel";
    return figures;
  }
  const std::span<const LoggedFrame> save = std::span(frames).subspan(2 * open_frames);
  figures.channels = ChannelReads(save);
  figures.line_s = peers::LineSpanSeconds(save);
  figures.bytes = peers::LineBytes(save);
  return figures;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// When the reply to the first status request after the radio identified itself (its flags
// read) has reached the program, on the log's clock.
std::optional<double> FirstStatusPoll(const std::vector<LoggedFrame>& frames) {
  bool identified = false;
  for (const LoggedFrame& frame : frames) {
    const uint8_t code = frame.request[4];
    if (code == opcode::kReadFlags) identified = true;
    if (identified && code == opcode::kStatusUpdate) {
      return frame.time_s + static_cast<double>(frame.reply_bytes) * kLineByteSeconds;
    }
  }
  return std::nullopt;
}

// The real pelmo, headless, from its start until its first status poll after the
// identification: Enter is typed at once on the title screen.
double PelmoStartup(const Tools& tools) {
  const Simulator sim(tools, "pelmo-start");
  const fs::path station = tools.work_dir / "station";
  fs::create_directories(station);
  std::ofstream(station / "VOLK.CFG") << "\"1\",\"3\",\"N\",\"N\"\r\n";
  ChildSpec spec;
  spec.program = tools.pelmo;
  spec.argv = {tools.pelmo.string(), "--dir", station.string(), "--com1", sim.pty(), "--ui",
               "headless",           "--mute"};
  spec.in = ChildStdio::kPipe;
  const double start_s = SteadySeconds();
  std::optional<ChildProcess> pelmo = ChildProcess::Start(spec);
  if (!pelmo) throw std::runtime_error("cannot start " + tools.pelmo.string());
  if (::write(pelmo->stdin_fd(), "\r", 1) != 1) throw std::runtime_error("pelmo took no key");
  std::optional<double> poll_s;
  for (int waited_ms = 0; !poll_s && waited_ms < kStartupWaitMs; ++waited_ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    poll_s = FirstStatusPoll(sim.Frames());
  }
  pelmo->Signal(SIGTERM);
  pelmo->Wait();
  if (!poll_s) throw std::runtime_error("pelmo sent no status poll");
  return *poll_s - sim.SimSeconds(start_s);
}

double RigctlOpen(const Tools& tools) {
  const Simulator sim(tools, "hamlib-start");
  // The plain command a user would type: the open and one frequency read.
  const ProgramRun run = peers::Run(
      tools, {tools.rigctl.string(), "-m", std::string(kHamlibModel), "-r", sim.pty(), "f"}, "");
  if (run.status != 0) throw std::runtime_error("rigctl failed: " + peers::FirstLineOf(run.errors));
  return run.wall_s;
}

std::string LoopRow(const std::string& what, const LoopFigures& figures) {
  char row[256];
  if (!figures.error.empty()) {
    std::snprintf(row, sizeof row, "| %s | %s | | | |", what.c_str(), figures.error.c_str());
  } else {
    std::snprintf(row, sizeof row, "| %s | %.2f /s (%d) | %.1f | %.2f /s | %.3f |", what.c_str(),
                  figures.per_s, figures.loops, figures.bytes_a_loop, figures.LineLimitPerS(),
                  figures.LineRatio());
  }
  return row;
}

std::string SaveRow(const std::string& what, const SaveFigures& figures) {
  char row[512];
  if (figures.bytes == 0) {
    std::snprintf(row, sizeof row, "| %s | %d | %.3f s | | | | | %s |", what.c_str(),
                  figures.channels, figures.wall_s, figures.error.c_str());
  } else {
    std::snprintf(row, sizeof row,
                  "| %s | %d | %.3f s | %.3f s | %.1f ms | %zu, %.3f s | %.3f | %s |", what.c_str(),
                  figures.channels, figures.wall_s, figures.line_s,
                  figures.line_s * 1000 / std::max(1, figures.channels), figures.bytes,
                  static_cast<double>(figures.bytes) * kLineByteSeconds, figures.LineRatio(),
                  figures.error.c_str());
  }
  return row;
}

struct Options {
  double poll_seconds = 10;
  int loops = 25;
  int runs = 3;
};

void Compare(const Tools& tools, const Options& options) {
  const LoopFigures pelmo = PelmoPoll(tools, options.poll_seconds, PollPath::kDirect);
  LoopFigures served;
  served.error = "ser2net is not installed (Debian's ser2net, installed by scripts/setup.sh)";
  if (e2e::SerialServer::Program())
    served = PelmoPoll(tools, options.poll_seconds, PollPath::kThroughSer2net);
  const LoopFigures full =
      HamlibLoop(tools, "hamlib-full", true,
                 "f VFOA\nm VFOA\nf VFOB\nm VFOB\nl VFOA STRENGTH\nt VFOA\n", options.loops);
  const LoopFigures minimal =
      HamlibLoop(tools, "hamlib-minimal", false, "f\nm\n", 2 * options.loops);
  std::printf(
      "| status loop | loops a second (loops) | line bytes a loop | line limit | ratio to "
      "the line limit |\n|---|---|---|---|---|\n");
  std::printf("%s\n", LoopRow("pelmo poll pass: both VFOs, meter, transmit state", pelmo).c_str());
  std::printf(
      "%s\n",
      LoopRow("pelmo poll pass through ser2net (raw TCP, pelmo's tcp: port)", served).c_str());
  const LoopFigures shared = PelmoPoll(tools, options.poll_seconds, PollPath::kSharing);
  std::printf("%s\n", LoopRow("pelmo poll pass, sharing with a program asking f ten times a "
                              "second (" +
                                  std::to_string(shared.answers) + " answers)",
                              shared)
                          .c_str());
  const LoopFigures both = PelmoPoll(tools, options.poll_seconds, PollPath::kSharingBoth);
  std::printf("%s\n", LoopRow("pelmo poll pass, sharing with one program asking f and one "
                              "asking rig.get_vfo, each ten times a second (" +
                                  std::to_string(both.answers) + " and " +
                                  std::to_string(both.flrig_answers) + " answers)",
                              both)
                          .c_str());
  std::printf("%s\n", LoopRow("rigctl full status: both VFOs' frequency and mode, meter, "
                              "transmit state",
                              full)
                          .c_str());
  std::printf("%s\n", LoopRow("rigctl minimal: main VFO's frequency and mode", minimal).c_str());
  if (pelmo.error.empty() && served.error.empty()) {
    std::printf("\npelmo's poll passes a second through ser2net over directly: %.3f\n",
                served.per_s / pelmo.per_s);
  }
  if (pelmo.error.empty() && full.error.empty()) {
    std::printf("\npelmo's status updates a second over rigctl's full-status loops: %.2f\n",
                pelmo.per_s / full.per_s);
  }

  const SaveFigures pelmo_save = PelmoSave(tools);
  const SaveFigures hamlib_save = HamlibSave(tools);
  std::printf(
      "\n| save the memory channels | channels read | whole run | its frames on the line | a "
      "channel | line bytes, line limit | ratio to the line limit | note |\n"
      "|---|---|---|---|---|---|---|---|\n");
  std::printf(
      "%s\n",
      SaveRow("pelmo SaveAllMemories (the whole call with its clicks and the wait after DONE)",
              pelmo_save)
          .c_str());
  std::printf("%s\n", SaveRow("rigmem save (the whole run with its open)", hamlib_save).c_str());

  std::vector<double> pelmo_starts;
  std::vector<double> rigctl_opens;
  for (int run = 0; run < options.runs; ++run) {
    pelmo_starts.push_back(PelmoStartup(tools));
    rigctl_opens.push_back(RigctlOpen(tools));
  }
  std::printf("\n| start-up to an accepted radio (median of %d) | seconds |\n|---|---|\n",
              options.runs);
  std::printf("| pelmo: start to the first status poll after the identification | %.3f s |\n",
              Median(pelmo_starts));
  std::printf("| rigctl -m 1003 -r PTY f: the whole run | %.3f s |\n", Median(rigctl_opens));
}

fs::path BuildDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

std::optional<Tools> FindTools() {
  Tools tools;
  tools.simulator = BuildDir() / "sim" / "ft1000d-sim";
  tools.pelmo = BuildDir() / "app" / "pelmo";
  for (const fs::path& built : {tools.simulator, tools.pelmo}) {
    if (!fs::exists(built)) {
      std::fprintf(stderr, "compare_peers: %s is not built\n", built.c_str());
      return std::nullopt;
    }
  }
  const std::optional<fs::path> rigctl = FindOnPath("rigctl");
  const std::optional<fs::path> rigmem = FindOnPath("rigmem");
  if (!rigctl || !rigmem) {
    std::fprintf(stderr,
                 "compare_peers: Hamlib's rigctl and rigmem are not on PATH (Debian's "
                 "libhamlib-utils, installed by scripts/setup.sh)\n");
    return std::nullopt;
  }
  tools.rigctl = *rigctl;
  tools.rigmem = *rigmem;
  return tools;
}

std::optional<Options> ReadOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const double value = std::atof(argv[i + 1]);
    if (value <= 0) return std::nullopt;
    if (name == "--seconds") {
      options.poll_seconds = value;
    } else if (name == "--loops" && value >= 2) {
      options.loops = static_cast<int>(value);
    } else if (name == "--runs") {
      options.runs = static_cast<int>(value);
    } else {
      return std::nullopt;
    }
  }
  if (argc % 2 == 0) return std::nullopt;
  return options;
}

}  // namespace
}  // namespace pelmo

int main(int argc, char** argv) {
  const std::optional<pelmo::Options> options = pelmo::ReadOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: %s [--seconds S] [--loops N] [--runs R]\n", argv[0]);
    return 2;
  }
  std::optional<pelmo::Tools> tools = pelmo::FindTools();
  if (!tools) return 1;
  const std::string command = pelmo::bench::CommandLine(argc, argv);
  std::printf("command: %s\n\n", command.c_str());
  try {
    const pelmo::peers::WorkDirectory work("pelmo-compare-peers-");
    tools->work_dir = work.path;
    pelmo::Compare(*tools, *options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "compare_peers: %s\n", e.what());
    return 1;
  }
  return 0;
}
