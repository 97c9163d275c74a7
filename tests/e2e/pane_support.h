#pragma once

// What the terminal tests need beyond TmuxSession: the pane's size and terminal modes through its
// own tmux server, whether a process catches a signal, and the simulator's frame log.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace pelmo::e2e {

// The tmux program on PATH, as a path that RunBinary can start.
inline std::string TmuxProgram() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / "tmux";
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "/usr/bin/tmux";
}

// The server socket of the pane's tmux: TMUX=SOCKET,PID,SESSION in the pane's environment.
inline std::string PaneSocket(const TmuxSession& session) {
  std::ifstream in("/proc/" + std::to_string(session.PanePid()) + "/environ", std::ios::binary);
  for (std::string entry; std::getline(in, entry, '\0');) {
    if (entry.rfind("TMUX=", 0) == 0) return entry.substr(5, entry.find(',') - 5);
  }
  return "";
}

// Runs tmux with `args` against the server of `session`'s pane, for what TmuxSession itself does
// not do; its standard output.
inline std::string PaneTmux(const TmuxSession& session, const std::vector<std::string>& args) {
  const std::string socket = PaneSocket(session);
  if (socket.empty()) return "";
  std::vector<std::string> all = {TmuxProgram(), "-S", socket};
  all.insert(all.end(), args.begin(), args.end());
  return RunBinary(all, "", 10).out;
}

// Makes the pane cols x rows, as a user resizing the window would.
inline void ResizePane(const TmuxSession& session, int cols, int rows) {
  PaneTmux(session,
           {"resize-window", "-t", "0", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

// The pane's terminal as tmux keeps it.
struct PaneModes {
  bool alternate_screen = false;
  bool cursor_shown = false;
  bool autowrap = false;
};

inline std::optional<PaneModes> PaneModesOf(const TmuxSession& session) {
  const std::string flags = PaneTmux(
      session, {"display-message", "-p", "-t", "0", "#{alternate_on}#{cursor_flag}#{wrap_flag}"});
  if (flags.size() < 3) return std::nullopt;
  return PaneModes{flags[0] == '1', flags[1] == '1', flags[2] == '1'};
}

// Whether process `pid` has a handler for signal `sig` in place (its /proc status says so).
inline bool CatchesSignal(int pid, int sig) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long caught = std::strtoull(line.c_str() + 7, nullptr, 16);
    return sig >= 1 && sig <= 64 && ((caught >> (sig - 1)) & 1) != 0;
  }
  return false;
}

// The frames of an ft1000d-sim frame log (--frame-log), in order, as "00 00 00 01 0F".
inline std::vector<std::string> FrameLogFrames(const std::filesystem::path& log) {
  // Each line: the time, two blanks, the frame's five bytes, then maybe "  -> REPLY" or
  // "  (NOTE)"; a line that starts with "#" is a note of the simulator's own.
  constexpr size_t kFrameText = 14;
  std::vector<std::string> frames;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("#")) continue;
    const size_t at = line.find("  ");
    if (at != std::string::npos && line.size() >= at + 2 + kFrameText) {
      frames.push_back(line.substr(at + 2, kFrameText));
    }
  }
  return frames;
}

// Polls `done` (real time) until it holds; false when it did not within timeout_s.
inline bool WaitUntil(const std::function<bool()>& done, double timeout_s) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// How many frames the log holds, all of them or those equal to `frame`.
inline size_t FramesLogged(const std::filesystem::path& log) { return FrameLogFrames(log).size(); }
inline size_t FramesLogged(const std::filesystem::path& log, const std::string& frame) {
  const std::vector<std::string> frames = FrameLogFrames(log);
  return static_cast<size_t>(std::count(frames.begin(), frames.end(), frame));
}

// The poll goes on: more than ten further frames reach the log within five seconds.
inline bool KeepsPolling(const std::filesystem::path& log) {
  const size_t before = FramesLogged(log);
  return WaitUntil([&] { return FramesLogged(log) > before + 10; }, 5);
}

// Whether `frames` holds `first` and, somewhere after it, `then`.
inline bool FrameFollows(const std::vector<std::string>& frames, const std::string& first,
                         const std::string& then) {
  const auto at = std::find(frames.begin(), frames.end(), first);
  return at != frames.end() && std::find(at + 1, frames.end(), then) != frames.end();
}

// One key the user presses and the text it leads to ("" for none).
struct KeyStep {
  std::string key;
  std::string then_shown;
};

// From the main screen into a running manual scan: 14 to 14.12 MHz in 1 kHz steps, USB,
// looping, no wait at the end of the graph, S-pause at S9.
inline const std::vector<KeyStep>& IntoARunningScan() {
  static const std::vector<KeyStep> steps = {
      {"*", " S  - Scan Now"},
      {"s", "Enter Start Freq in the Format ##.###.##"},
      {"1", ""},
      {"4", ""},
      {"Enter", "Enter Stop Freq in the Format ##.###.##"},
      {"1", ""},
      {"4", ""},
      {"1", ""},
      {"2", ""},
      {"Enter", "Enter Scan Incerment in Format .0##.## MHZ;"},
      {"0", ""},
      {"1", ""},
      {"Enter", "Enter SCAN MODE or ESC to Quit"},
      {"2", "Loop the Scan ( Y or N )"},
      {"y", "Wait when at end of S-Graph ( Y or N )"},
      {"n", "Go to Pause if Signal Over S - ( 3 to 9 )"},
      {"9", ""},
  };
  return steps;
}
// The scan's wait screen, as Space opens it.
inline const char* const kScanWaitLine = "<CR>=TX-On/Off";

// A port nobody listens on now: the kernel's pick for a socket bound to port 0.
inline int FreeLocalPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A sharing program connected to pelmo's share port (127.0.0.1:port) for as long as it lives, as
// a digital-mode program stays while it transmits: pelmo unkeys a radio that a program keyed once
// that program has gone.
class ShareClient {
 public:
  explicit ShareClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~ShareClient() { ::close(fd_); }
  ShareClient(const ShareClient&) = delete;
  ShareClient& operator=(const ShareClient&) = delete;

  // One request and the first line of its answer, without the newline; empty when no answer
  // came within timeout_s.
  std::string Ask(const std::string& request, double timeout_s = 10) {
    if (!Send(request + "\n")) return "";
    ReadUntil("\n", timeout_s);
    const size_t newline = pending_.find('\n');
    const std::string answer = pending_.substr(0, newline);
    pending_.erase(0, newline == std::string::npos ? pending_.size() : newline + 1);
    return answer;
  }
  // Bytes sent as they are (an HTTP request, say), and what came back up to and with `until`;
  // what came, if it never did within timeout_s.
  std::string AskUntil(const std::string& bytes, const std::string& until, double timeout_s = 10) {
    if (!Send(bytes)) return "";
    ReadUntil(until, timeout_s);
    const size_t end = pending_.find(until);
    const size_t taken = end == std::string::npos ? pending_.size() : end + until.size();
    const std::string answer = pending_.substr(0, taken);
    pending_.erase(0, taken);
    return answer;
  }

 private:
  bool Send(const std::string& bytes) {
    return connected_ && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                             static_cast<ssize_t>(bytes.size());
  }
  void ReadUntil(const std::string& until, double timeout_s) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (pending_.find(until) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd in{fd_, POLLIN, 0};
      if (::poll(&in, 1, 50) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      pending_.append(buffer, static_cast<size_t>(n));
    }
  }

  int fd_;
  bool connected_ = false;
  std::string pending_;
};

// A sharing program's one request, after which it goes away.
inline std::string AskShare(int port, const std::string& request, double timeout_s = 10) {
  return ShareClient(port).Ask(request, timeout_s);
}

// The last transmit frame (00 00 00 0x 0F) of a frame log's frames; empty when there is none.
inline std::string LastTransmitFrame(const std::vector<std::string>& frames) {
  for (auto at = frames.rbegin(); at != frames.rend(); ++at) {
    if (at->ends_with(" 0F") && at->starts_with("00 00 00 ")) return *at;
  }
  return "";
}

}  // namespace pelmo::e2e
