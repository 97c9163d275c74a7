#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/command_line.h"
#include "tests/support/test_console.h"

// Helpers for driving the built binaries as a user would: a radio on a pseudo-terminal that
// records every frame the program sends, and a terminal (tmux) the program runs in.

namespace pelmo::e2e {

using FrameBytes = std::array<uint8_t, 5>;

// The build tree under test ($PELMO_BUILD_DIR) and the binaries in it; the source tree it was
// built from ($PELMO_SOURCE_DIR).
std::filesystem::path BuildDir();
std::filesystem::path SourceDir();
std::filesystem::path PelmoBinary();
std::filesystem::path SimBinary();

// The configuration line the set-up dialog writes: four quoted one-character fields, CR LF.
std::string ConfigLine(const std::string& com_port, const std::string& meter_reset = "3",
                       const std::string& voice = "N", const std::string& sam = "N");

// How the recording radio answers.
struct RadioScript {
  // The whole 5-byte reply to 0xFA; the program looks at bytes 4 and 5.
  std::array<uint8_t, 5> flags_reply = {0x00, 0x00, 0x00, 0x10, 0x00};
  // When false the radio records but never answers.
  bool answers = true;
};

// A radio on a pseudo-terminal inside the test process. The program opens path() as its serial
// port; every byte it writes is recorded as 5-byte frames, and each request is answered with a
// well-formed reply of the length the radio would send (0xFA as scripted, 0x10 with VFO and
// channel records of 14.250.00 USB, 0xF7 with meter bytes).
class RecordingRadio {
 public:
  explicit RecordingRadio(RadioScript script = {});
  ~RecordingRadio();
  RecordingRadio(const RecordingRadio&) = delete;
  RecordingRadio& operator=(const RecordingRadio&) = delete;

  // The pseudo-terminal's device path.
  const std::string& path() const { return path_; }
  std::vector<FrameBytes> Frames() const;
  // Bytes received after the last whole frame (a trailing CR or LF would show here).
  size_t StrayBytes() const;
  // True once another process opened the device.
  bool WasOpened() const;
  // Waits (real time) until at least n frames have arrived; false on time-out.
  bool WaitForFrames(size_t n, double timeout_s) const;

 private:
  void Serve();
  void Answer(const FrameBytes& frame);

  RadioScript script_;
  int master_fd_ = -1;
  int slave_fd_ = -1;  // kept open so the line never hangs up while the program reopens it
  int inotify_fd_ = -1;
  std::string path_;
  mutable std::mutex mutex_;
  std::vector<FrameBytes> frames_;
  std::vector<uint8_t> partial_;
  mutable int opens_seen_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Sets an environment variable for as long as it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Reply bytes as the radio sends them for a request, by its byte 4 and opcode; empty for commands
// without a reply.
std::vector<uint8_t> RadioReply(const FrameBytes& frame, const std::array<uint8_t, 5>& flags);

// "00 00 00 00 E8".
std::string FrameHex(const FrameBytes& frame);

// One tmux server on a private socket with one 80x25 pane running `command` through sh.
class TmuxSession {
 public:
  static bool Available();
  explicit TmuxSession(const std::string& command, int cols = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // tmux key names ("s", "Enter", "Escape", "IC", "Up") or, with literal, plain text.
  void SendKeys(const std::vector<std::string>& keys) const;
  void SendText(const std::string& text) const;
  // The visible pane: `rows` lines, each padded with blanks to `cols`.
  std::vector<std::string> Screen() const;
  // Everything the pane has shown from its first line on (history, then the visible rows), so
  // that a screen printed from row 1 keeps its row numbers even after later lines scrolled it.
  std::vector<std::string> History() const;
  // Polls the visible pane until `done` holds; false when it did not within timeout_s.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& done,
               double timeout_s) const;
  bool WaitForText(const std::string& text, double timeout_s) const;
  // The process the pane runs (the sh of the command), and its children.
  int PanePid() const;
  // Whether the program rang the terminal's bell since the session began.
  bool BellRang() const;
  std::vector<int> PaneChildren() const;

 private:
  std::vector<std::string> Capture(bool with_history) const;
  std::string Tmux(const std::vector<std::string>& args) const;

  std::string socket_;
  int cols_;
  int rows_;
};

// The stand-alone simulated radio (ft1000d-sim) serving a pseudo-terminal, reached through a
// symlink; ended (by its process id) at the end.
class SimProcess {
 public:
  explicit SimProcess(const std::filesystem::path& link,
                      const std::vector<std::string>& options = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  // Waits until the symlink to the pseudo-terminal is there.
  bool Ready(double timeout_s) const;
  // Sends the simulator a signal (SIGUSR1 starts its fault, SIGKILL kills it).
  void Signal(int signal_number);

 private:
  std::filesystem::path link_;
  std::optional<ChildProcess> child_;
};

struct BinaryRun {
  std::optional<int> exit_code;  // nullopt: killed after the time-out; 128 + N: ended by signal N
  std::string out;
  std::string err;
};

// Runs a program with an argument vector, `input` on its standard input, without a terminal;
// kills it (by its process id) when it has not ended after timeout_s.
BinaryRun RunBinary(const std::vector<std::string>& args, const std::string& input,
                    double timeout_s);

// Quotes a word for sh.
std::string ShellQuote(const std::string& word);

// Waits (real time) for a file to appear with content; the content, or nullopt on time-out.
std::optional<std::string> WaitForFile(const std::filesystem::path& path, double timeout_s);

// The text of `row` (1-based) from column `col` (1-based) on, `length` characters long; blanks
// when the row is short or missing.
std::string TextAt(const std::vector<std::string>& lines, int row, int col, size_t length);

}  // namespace pelmo::e2e
