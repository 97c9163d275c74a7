#pragma once

// Starting ft1000d-sim (or another program) from a test and reading what it prints.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "device/command_line.h"

namespace pelmo::sim {

inline std::filesystem::path SimulatorPath() {
  if (const char* build = std::getenv("PELMO_BUILD_DIR")) {
    return std::filesystem::path(build) / "sim" / "ft1000d-sim";
  }
  // Run by hand: the test binary lives in <build>/tests/sim.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() /
         "sim" / "ft1000d-sim";
}

// A child process with no input, its standard output on a pipe and its standard error in a
// file; stopped and reaped when it goes.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::filesystem::path& stderr_path)
      : child_(ChildProcess::Start(WithPipedOutput(args, stderr_path))) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }

  bool started() const { return child_.has_value(); }

  // Everything the child writes until it closes its output or the time is up.
  std::string ReadOutput(std::chrono::milliseconds limit, bool first_line_only = false) {
    std::string text;
    if (!child_) return text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!(first_line_only && text.find('\n') != std::string::npos)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd fd{child_->stdout_fd(), POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t got = ::read(child_->stdout_fd(), buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, static_cast<size_t>(got));
    }
    return text;
  }

  // Asks the child to end (as a user's Ctrl-C would) and returns its exit status (128 plus the
  // signal's number when a signal ended it).
  int Stop(int signal_number = SIGTERM) {
    if (!child_) return -1;
    child_->Signal(signal_number);
    return child_->Wait();
  }

  int Wait() { return child_ ? child_->Wait() : -1; }
  void Signal(int signal_number) {
    if (child_) child_->Signal(signal_number);
  }

 private:
  static ChildSpec WithPipedOutput(const std::vector<std::string>& args,
                                   const std::filesystem::path& stderr_path) {
    ChildSpec spec;
    spec.program = args.front();
    spec.argv = args;
    spec.out = ChildStdio::kPipe;
    spec.err = ChildStdio::kFile;
    spec.err_file = stderr_path;
    return spec;
  }

  std::optional<ChildProcess> child_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace pelmo::sim
