/*
 * Starts the simulator and the peers' programs as child processes and turns the simulator's frame
 * log into line figures. Building a Simulator blocks until the child has printed its address,
 * which also ties the child's clock to this one; the log can then be read and handed to LineBytes
 * and LineSpanSeconds. Run waits for its program to end and reads its output back from files.
 * Those files have fixed names in the work directory, so runs sharing one directory must not
 * overlap.
 */
#include "bench/peer_line.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "link/radio_link.h"

namespace pelmo::peers {

WorkDirectory::WorkDirectory(const std::string& prefix)
    : path(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
  // Process ids come round again, so a directory of the same name may be left from an earlier run.
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
}

WorkDirectory::~WorkDirectory() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}
namespace {

namespace fs = std::filesystem;

// How long the simulator may take to print its address.
constexpr int kAddressWaitMs = 10000;

// Splits on whitespace, so leading blanks do no harm; a word that does not start as a hex number
// makes stoul throw.
std::vector<uint8_t> HexBytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
  }
  return bytes;
}

std::string ReadText(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A line such as "1.250  00 00 00 00 10  -> 01 02  (note)" gives time 1.25, a five-byte request
// and reply_bytes 2. A log that cannot be opened gives no frames.
std::vector<LoggedFrame> ReadFrameLog(const fs::path& path) {
  std::vector<LoggedFrame> frames;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    // Tested before the note is cut off, since the cut could take this mark with it.
    if (line.find("(part of a frame") != std::string::npos) continue;
    const size_t note = line.find("  (");
    if (note != std::string::npos) line.resize(note);
    const size_t stamp_end = line.find("  ");
    const size_t arrow = line.find("  -> ");
    if (stamp_end == std::string::npos) continue;
    // Without an arrow the length is huge and substr stops at the line's end, so a request with no
    // reply still parses.
    const std::vector<uint8_t> request =
        HexBytes(std::string_view(line).substr(stamp_end, arrow - stamp_end));
    if (request.size() != kRequestBytes) continue;
    LoggedFrame frame;
    frame.time_s = std::stod(line.substr(0, stamp_end));
    std::copy(request.begin(), request.end(), frame.request.begin());
    if (arrow != std::string::npos) frame.reply_bytes = HexBytes(line.substr(arrow + 5)).size();
    frames.push_back(frame);
  }
  return frames;
}

size_t LineBytes(std::span<const LoggedFrame> frames) {
  size_t bytes = 0;
  for (const LoggedFrame& frame : frames) bytes += kRequestBytes + frame.reply_bytes;
  return bytes;
}

// Needs at least one frame. A stamp marks the end of a request, so the request's own line time is
// taken off the start: one frame with 16 reply bytes spans 21 * 11 / 4800 s, about 48 ms.
double LineSpanSeconds(std::span<const LoggedFrame> frames) {
  const double start_s = frames.front().time_s - kRequestBytes * kLineByteSeconds;
  return frames.back().time_s + static_cast<double>(frames.back().reply_bytes) * kLineByteSeconds -
         start_s;
}

Simulator::Simulator(const Tools& tools, const std::string& name, const std::string& state_text)
    : log_(tools.work_dir / (name + ".frames")),
      link_(tools.work_dir / (name + ".pty")),
      child_(ChildProcess::Start(Spec(tools, name, state_text))) {
  if (!child_) throw std::runtime_error("cannot start " + tools.simulator.string());
  // The simulator's clock starts as it prints its address: that moment on this program's
  // steady clock, within a fraction of a millisecond.
  const std::string address = FirstLine();
  zero_s_ = SteadySeconds();
  if (address.rfind("/dev/", 0) != 0) {
    throw std::runtime_error("ft1000d-sim gave no pseudo-terminal: " + address);
  }
}

Simulator::~Simulator() {
  child_->Signal(SIGTERM);
  child_->Wait();
}

// Runs while child_ is being initialised, so log_ and link_ must stay declared before it.
ChildSpec Simulator::Spec(const Tools& tools, const std::string& name,
                          const std::string& state_text) {
  // A log left under the same name must not be read as this simulator's frames.
  fs::remove(log_);
  ChildSpec spec;
  spec.program = tools.simulator;
  spec.argv = {tools.simulator.string(), "--link", link_.string(), "--frame-log", log_.string()};
  if (!state_text.empty()) {
    const fs::path state = tools.work_dir / (name + ".state");
    // The temporary stream closes at the end of the statement, so the state is on file before the
    // child starts.
    std::ofstream(state) << state_text;
    spec.argv.insert(spec.argv.end(), {"--state", state.string()});
  }
  spec.out = ChildStdio::kPipe;
  spec.err = ChildStdio::kFile;
  spec.err_file = tools.work_dir / (name + ".err");
  return spec;
}

// The wait starts anew for each piece read. On a timeout, end of file or error it returns what has
// come so far, perhaps nothing, which the constructor rejects.
std::string Simulator::FirstLine() {
  std::string text;
  while (text.find('\n') == std::string::npos) {
    pollfd fd{child_->stdout_fd(), POLLIN, 0};
    if (::poll(&fd, 1, kAddressWaitMs) <= 0) break;
    char buffer[256];
    const ssize_t got = ::read(child_->stdout_fd(), buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text.substr(0, text.find('\n'));
}

// `args` must not be empty: its first entry is the program. The wall time includes starting the
// process but not reading its output back.
ProgramRun Run(const Tools& tools, const std::vector<std::string>& args, const std::string& input) {
  const fs::path in = tools.work_dir / "peer.in";
  std::ofstream(in) << input;
  ChildSpec spec;
  spec.program = args.front();
  spec.argv = args;
  spec.in = ChildStdio::kFile;
  spec.in_file = in;
  spec.out = ChildStdio::kFile;
  spec.out_file = tools.work_dir / "peer.out";
  spec.err = ChildStdio::kFile;
  spec.err_file = tools.work_dir / "peer.err";
  ProgramRun run;
  const double start_s = SteadySeconds();
  std::optional<ChildProcess> child = ChildProcess::Start(spec);
  if (!child) throw std::runtime_error("cannot start " + args.front());
  run.status = child->Wait();
  run.wall_s = SteadySeconds() - start_s;
  run.output = ReadText(spec.out_file);
  run.errors = ReadText(spec.err_file);
  return run;
}

std::string FirstLineOf(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  return line.empty() ? "(no message)" : line;
}

}  // namespace pelmo::peers
