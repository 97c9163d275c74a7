/*
 * Runs the programs under test as child processes and lets tests watch them from outside.
 * RecordingRadio plays the radio on a pseudo-terminal, with a thread that records five-byte frames
 * and answers them through RadioReply. TmuxSession puts a program in a terminal of its own, types
 * into it and reads its screen back as rows with one byte per cell, which TextAt then cuts.
 * SimProcess and RunBinary start the simulator and single runs. Nothing signals the tests when a
 * state is reached, so the waiting functions poll against a steady clock until a time limit.
 */
#include "tests/e2e/e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pelmo::e2e {
namespace {

using Clock = std::chrono::steady_clock;

void PauseBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// The callers test their condition before asking this, so even a limit of zero gives the condition
// one try.
bool Expired(Clock::time_point start, double timeout_s) {
  return std::chrono::duration<double>(Clock::now() - start).count() > timeout_s;
}

struct RunResult {
  // Stays -1 when the program is not found or does not start, so that case cannot pass for an exit
  // status of 0.
  int status = -1;
  std::string output;
};

// Runs a program found on PATH with an argument vector and collects its standard output.
RunResult Run(const std::vector<std::string>& args) {
  RunResult result;
  const std::optional<std::filesystem::path> program = FindOnPath(args.front());
  if (!program) return result;
  ChildSpec spec;
  spec.program = *program;
  spec.argv = args;
  spec.out = ChildStdio::kPipe;
  spec.err = ChildStdio::kInherit;
  // A test run from inside tmux must not talk to the user's own server.
  spec.unset_env = {"TMUX"};
  std::optional<ChildProcess> child = ChildProcess::Start(spec);
  if (!child) return result;
  char buffer[4096];
  // The pipe is drained to its end before Wait: a child that fills the pipe would block in its
  // write, and waiting for it first would never end.
  for (ssize_t n; (n = read(child->stdout_fd(), buffer, sizeof buffer)) > 0;) {
    result.output.append(buffer, static_cast<size_t>(n));
  }
  result.status = child->Wait();
  return result;
}

// One character a cell: every character outside ASCII (box lines, blocks, braille of the
// pictures) becomes '\x01', so that columns count as on the screen.
std::string OneBytePerCell(const std::string& line) {
  std::string cells;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    // UTF-8 continuation bytes have the form 10xxxxxx and add no cell. A box line coded E2 94 80
    // gives one '\x01' for E2 and nothing for the other two.
    if ((byte & 0xC0) == 0x80) continue;
    cells += byte < 0x80 ? c : '\x01';
  }
  return cells;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(OneBytePerCell(line));
  return lines;
}

// A VFO or channel record: 14.250.00 MHz (1'425'000 tens of hertz, most significant byte
// first), no clarifier, USB, 2.4 kHz filter.
constexpr std::array<uint8_t, 16> kRecord = {0x00, 0x15, 0xBE, 0x68, 0, 0, 0, 1,
                                             0,    0,    0,    0,    0, 0, 0, 0};

}  // namespace

// Without the environment variable the current directory is taken, so a test started by hand must
// run from the build directory.
std::filesystem::path BuildDir() {
  const char* dir = std::getenv("PELMO_BUILD_DIR");
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::current_path();
}
std::filesystem::path SourceDir() {
  const char* dir = std::getenv("PELMO_SOURCE_DIR");
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::current_path();
}
std::filesystem::path PelmoBinary() { return BuildDir() / "app" / "pelmo"; }
std::filesystem::path SimBinary() { return BuildDir() / "sim" / "ft1000d-sim"; }

// Builds one line of quoted fields: 1, 3, N and Y give "1","3","N","Y" and a CR LF.
std::string ConfigLine(const std::string& com_port, const std::string& meter_reset,
                       const std::string& voice, const std::string& sam) {
  return "\"" + com_port + "\",\"" + meter_reset + "\",\"" + voice + "\",\"" + sam + "\"\r\n";
}

// The last byte of a frame selects the command, and for 0x10 the byte before it selects which data
// is wanted: 1 gives a single byte, 2 or 4 one 16-byte record, 3 two records or 32 bytes. An empty
// result means the radio stays silent.
std::vector<uint8_t> RadioReply(const FrameBytes& frame, const std::array<uint8_t, 5>& flags) {
  switch (frame[4]) {
    case 0xFA:
      return {flags.begin(), flags.end()};
    case 0xF7:
      return {0x30, 0x30, 0x30, 0x00, 0x00};
    case 0x10:
      switch (frame[3]) {
        case 1:
          return {0x04};
        case 2:
        case 4:
          return {kRecord.begin(), kRecord.end()};
        case 3: {
          std::vector<uint8_t> both(kRecord.begin(), kRecord.end());
          both.insert(both.end(), kRecord.begin(), kRecord.end());
          return both;
        }
        default:
          return {};
      }
    default:
      return {};
  }
}

std::string FrameHex(const FrameBytes& frame) {
  std::string text;
  for (size_t i = 0; i < frame.size(); ++i) {
    // Room for two hex digits and the terminating null.
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X", frame[i]);
    if (i > 0) text += ' ';
    text += byte;
  }
  return text;
}

RecordingRadio::RecordingRadio(RadioScript script) : script_(script) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  master_fd_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_fd_ < 0 || grantpt(master_fd_) != 0 || unlockpt(master_fd_) != 0) {
    throw std::runtime_error("cannot make a pseudo-terminal");
  }
  path_ = ptsname(master_fd_);
  // Held open for the object's lifetime: on Linux, once the last slave descriptor closes, the
  // master reports a hang-up, which would happen each time the program closed its port.
  slave_fd_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_fd_ < 0) throw std::runtime_error("cannot open " + path_);
  termios raw{};
  tcgetattr(slave_fd_, &raw);
  // In the default mode the terminal would echo replies back to the master, where they would be
  // read as frames, and would translate carriage returns and line feeds inside binary data.
  cfmakeraw(&raw);
  tcsetattr(slave_fd_, TCSANOW, &raw);
  // Watched only after our own open, so every open seen is the program's.
  inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Without inotify the radio still works, but WasOpened then stays false.
  if (inotify_fd_ >= 0) inotify_add_watch(inotify_fd_, path_.c_str(), IN_OPEN);
  // Started last, since Serve uses the descriptors set up above.
  thread_ = std::thread([this] { Serve(); });
}

RecordingRadio::~RecordingRadio() {
  stop_ = true;
  // The thread must have ended before the descriptors it polls are closed. The 20 ms limit on poll
  // lets it notice stop_ even when no data comes.
  if (thread_.joinable()) thread_.join();
  if (inotify_fd_ >= 0) close(inotify_fd_);
  if (slave_fd_ >= 0) close(slave_fd_);
  if (master_fd_ >= 0) close(master_fd_);
}

void RecordingRadio::Serve() {
  while (!stop_) {
    pollfd fds[2] = {{master_fd_, POLLIN, 0}, {inotify_fd_, POLLIN, 0}};
    // The inotify entry is second so that it can be left out by passing a count of 1.
    if (poll(fds, inotify_fd_ >= 0 ? 2 : 1, 20) <= 0) continue;
    if (inotify_fd_ >= 0 && (fds[1].revents & POLLIN) != 0) {
      alignas(inotify_event) char events[1024];
      const ssize_t n = read(inotify_fd_, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if ((event->mask & IN_OPEN) != 0) {
          std::lock_guard lock(mutex_);
          ++opens_seen_;
        }
        // Events vary in length: a fixed header is followed by len bytes of name, so the step must
        // add both.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if ((fds[0].revents & POLLIN) == 0) continue;
    uint8_t buffer[256];
    const ssize_t n = read(master_fd_, buffer, sizeof buffer);
    if (n <= 0) continue;
    // Frames are gathered under the lock and answered after its release, because a write to the
    // terminal can block and would hold up tests calling Frames().
    std::vector<FrameBytes> complete;
    {
      std::lock_guard lock(mutex_);
      for (ssize_t i = 0; i < n; ++i) {
        // partial_ outlives a single read, since a read may end inside a frame. Seven bytes
        // arriving together give one frame and leave two for the next read.
        partial_.push_back(buffer[i]);
        if (partial_.size() == 5) {
          FrameBytes frame;
          std::copy(partial_.begin(), partial_.end(), frame.begin());
          frames_.push_back(frame);
          complete.push_back(frame);
          partial_.clear();
        }
      }
    }
    for (const FrameBytes& frame : complete) Answer(frame);
  }
}

void RecordingRadio::Answer(const FrameBytes& frame) {
  if (!script_.answers) return;
  const std::vector<uint8_t> reply = RadioReply(frame, script_.flags_reply);
  // A write may take just part of the reply, so it goes on from where the last one stopped; an
  // error drops the rest.
  for (size_t done = 0; done < reply.size();) {
    const ssize_t n = write(master_fd_, reply.data() + done, reply.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::vector<FrameBytes> RecordingRadio::Frames() const {
  // The radio's thread appends to the list meanwhile, so callers get a copy made under the lock.
  std::lock_guard lock(mutex_);
  return frames_;
}

// Counts bytes after the last whole frame, from 0 to 4. Anything but 0 once the program is quiet
// means it sent an incomplete frame.
size_t RecordingRadio::StrayBytes() const {
  std::lock_guard lock(mutex_);
  return partial_.size();
}

bool RecordingRadio::WasOpened() const {
  std::lock_guard lock(mutex_);
  return opens_seen_ > 0;
}

// Waits for at least n frames in total since the start, not for n new ones.
bool RecordingRadio::WaitForFrames(size_t n, double timeout_s) const {
  const auto start = Clock::now();
  while (Frames().size() < n) {
    if (Expired(start, timeout_s)) return false;
    PauseBriefly();
  }
  return true;
}

bool TmuxSession::Available() { return Run({"tmux", "-V"}).status == 0; }

TmuxSession::TmuxSession(const std::string& command, int cols, int rows)
    : cols_(cols), rows_(rows) {
  static std::atomic<int> sessions{0};
  // The process id and the counter give each session its own socket and so its own tmux server.
  // That keeps parallel tests apart and makes tmux read the config below, which it does when a
  // server starts.
  socket_ = "pelmo-e2e-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
  // The status line would take a row from the pane, so it is off before the pane starts.
  const std::string config = "/tmp/" + socket_ + ".conf";
  {
    // The inner block closes the stream, so the file is complete on disk before tmux opens it.
    std::ofstream out(config);
    out << "set -g status off\nset -g history-limit 2000\n";
  }
  Tmux({"-f", config, "new-session", "-d", "-x", std::to_string(cols), "-y", std::to_string(rows),
        command});
  std::remove(config.c_str());
}

// Ends the server on this session's socket, and with it the pane; servers on other sockets are not
// touched.
TmuxSession::~TmuxSession() { Tmux({"kill-server"}); }

std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> all = {"tmux", "-L", socket_};
  all.insert(all.end(), args.begin(), args.end());
  return Run(all).output;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) const {
  // tmux looks each argument up as a key name first, so "Enter" presses the key. Text to be typed
  // as it stands belongs in SendText.
  std::vector<std::string> args = {"send-keys", "-t", "0"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxSession::SendText(const std::string& text) const {
  // With -l the text is literal: "Enter" would arrive as five letters.
  Tmux({"send-keys", "-t", "0", "-l", text});
}

std::vector<std::string> TmuxSession::Capture(bool with_history) const {
  std::vector<std::string> args = {"capture-pane", "-p", "-t", "0"};
  // A dash for -S and -E means the start of the history and the end of the visible pane.
  if (with_history) args.insert(args.end(), {"-S", "-", "-E", "-"});
  std::vector<std::string> lines = SplitLines(Tmux(args));
  if (!with_history) lines.resize(static_cast<size_t>(rows_));
  for (std::string& line : lines) {
    // tmux drops trailing blanks, so rows are filled up to the full width and a blank cell reads
    // as a space.
    if (line.size() < static_cast<size_t>(cols_)) line.resize(static_cast<size_t>(cols_), ' ');
  }
  return lines;
}

std::vector<std::string> TmuxSession::Screen() const { return Capture(false); }
std::vector<std::string> TmuxSession::History() const { return Capture(true); }

bool TmuxSession::WaitFor(const std::function<bool(const std::vector<std::string>&)>& done,
                          double timeout_s) const {
  const auto start = Clock::now();
  // Each try captures a fresh screen, so a state shown for less than the polling pause can be
  // missed.
  while (!done(Screen())) {
    if (Expired(start, timeout_s)) return false;
    PauseBriefly();
  }
  return true;
}

// The text must lie within one row and be ASCII, because other characters have become '\x01' in
// the captured rows.
bool TmuxSession::WaitForText(const std::string& text, double timeout_s) const {
  return WaitFor(
      [&](const std::vector<std::string>& screen) {
        for (const std::string& line : screen) {
          if (line.find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout_s);
}

namespace {

ChildSpec SimulatorChild(const std::filesystem::path& link,
                         const std::vector<std::string>& options) {
  ChildSpec spec;
  spec.program = SimBinary();
  spec.argv = {SimBinary().string(), "--link", link.string()};
  spec.argv.insert(spec.argv.end(), options.begin(), options.end());
  // Its standard output (the pseudo-terminal's name) is not needed: the symlink says it.
  spec.out = ChildStdio::kNull;
  spec.err = ChildStdio::kInherit;
  return spec;
}

}  // namespace

SimProcess::SimProcess(const std::filesystem::path& link, const std::vector<std::string>& options)
    : link_(link), child_(ChildProcess::Start(SimulatorChild(link, options))) {}

SimProcess::~SimProcess() {
  if (!child_) return;
  child_->Signal(SIGTERM);
  // Collects the simulator after the signal, so no zombie is left and it is gone before the test
  // goes on.
  child_->Wait();
}

void SimProcess::Signal(int signal_number) {
  if (child_) child_->Signal(signal_number);
}

bool SimProcess::Ready(double timeout_s) const {
  const auto start = Clock::now();
  while (true) {
    std::error_code error;
    // exists() follows the symlink, so a link whose terminal is not there does not count as ready.
    // The error_code form reports a failure as false and does not throw.
    if (child_ && std::filesystem::exists(link_, error)) return true;
    if (!child_ || Expired(start, timeout_s)) return false;
    PauseBriefly();
  }
}

BinaryRun RunBinary(const std::vector<std::string>& args, const std::string& input,
                    double timeout_s) {
  TempDir files;
  files.Write("in", input);
  ChildSpec spec;
  spec.program = args.front();
  spec.argv = args;
  // Files stand in for pipes, so a program with much output cannot block while this loop merely
  // polls for its end.
  spec.in = ChildStdio::kFile;
  spec.in_file = files.path() / "in";
  spec.out = ChildStdio::kFile;
  spec.out_file = files.path() / "out";
  spec.err = ChildStdio::kFile;
  spec.err_file = files.path() / "err";
  BinaryRun result;
  std::optional<ChildProcess> child = ChildProcess::Start(spec);
  if (!child) return result;
  const auto start = Clock::now();
  // The condition asks whether the optional holds a value, not whether the code is nonzero, so an
  // exit code of 0 ends the loop too.
  while (!(result.exit_code = child->TryWait())) {
    if (Expired(start, timeout_s)) {
      child->Signal(SIGKILL);
      // Collects the killed child but leaves exit_code empty, which is how a caller recognises a
      // timeout. Output written up to then is still returned.
      child->Wait();
      break;
    }
    PauseBriefly();
  }
  result.out = files.Read("out").value_or("");
  result.err = files.Read("err").value_or("");
  return result;
}

int TmuxSession::PanePid() const {
  const std::string text = Tmux({"display-message", "-p", "-t", "0", "#{pane_pid}"});
  return text.empty() ? -1 : std::atoi(text.c_str());
}

bool TmuxSession::BellRang() const {
  // tmux prints the flag as 0 or 1 and a line end; searching back from position 0 looks at the
  // first character alone.
  return Tmux({"display-message", "-p", "-t", "0", "#{window_bell_flag}"}).rfind('1', 0) == 0;
}

std::vector<int> TmuxSession::PaneChildren() const {
  const int pid = PanePid();
  std::vector<int> children;
  if (pid <= 0) return children;
  // Linux lists a thread's direct children here, so grandchildren are not included. If the file
  // cannot be read, the result is empty.
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (int child; in >> child;) children.push_back(child);
  return children;
}

std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so the string is closed, a quoted quote
  // added and the string reopened: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A file that is missing, empty or still without a line end counts as not ready, and after the
// time limit the result is nullopt even if some text is there.
std::optional<std::string> WaitForFile(const std::filesystem::path& path, double timeout_s) {
  const auto start = Clock::now();
  while (true) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      // The writer may still be writing: a line end marks it done.
      if (text.str().find('\n') != std::string::npos) return text.str();
    }
    if (Expired(start, timeout_s)) return std::nullopt;
    PauseBriefly();
  }
}

// Rows and columns count from 1, and the result has exactly the length asked for. Column 65 with
// length 8 in a row of 70 characters gives the last 6 and two blanks; a place off the screen gives
// blanks throughout.
std::string TextAt(const std::vector<std::string>& lines, int row, int col, size_t length) {
  if (row < 1 || static_cast<size_t>(row) > lines.size() || col < 1)
    return std::string(length, ' ');
  std::string text = lines[static_cast<size_t>(row - 1)];
  const auto start = static_cast<size_t>(col - 1);
  text = start < text.size() ? text.substr(start, length) : std::string();
  text.resize(length, ' ');
  return text;
}

}  // namespace pelmo::e2e
