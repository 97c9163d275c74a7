#pragma once

// What compare_peers needs around the programs it compares: a fresh ft1000d-sim on a
// pseudo-terminal, its frame log read back as frames, and a peer's program run to its end.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/command_line.h"
#include "link/command_set.h"

namespace pelmo::peers {

// A directory of the run's own (its name the prefix and the process id) for the frame logs and
// the station's files, made empty at the start and removed at the end.
class WorkDirectory {
 public:
  explicit WorkDirectory(const std::string& prefix);
  ~WorkDirectory();
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;
  std::filesystem::path path;
};

// Seconds on the steady clock, the clock ft1000d-sim keeps its frame log on.
double SteadySeconds();

inline constexpr size_t kRequestBytes = 5;

// One line of the simulator's frame log: when the request's last byte reached the radio, the
// request, and how many bytes the radio answered (at the line rate, right after the request).
struct LoggedFrame {
  double time_s = 0;
  Frame request{};
  size_t reply_bytes = 0;
};

// The frames of a log; a part of a frame that the radio dropped is no frame.
std::vector<LoggedFrame> ReadFrameLog(const std::filesystem::path& path);
// The bytes of the frames and their replies, both ways.
size_t LineBytes(std::span<const LoggedFrame> frames);
// From the first byte of the first request to the last byte of the last reply, on the line.
double LineSpanSeconds(std::span<const LoggedFrame> frames);

struct Tools {
  std::filesystem::path simulator;
  std::filesystem::path pelmo;
  std::filesystem::path rigctl;
  std::filesystem::path rigmem;
  std::filesystem::path work_dir;  // the run's frame logs and files
};

// A fresh ft1000d-sim, paced, on a pseudo-terminal of its own, logging its frames, its state
// from `state_text` when that is not empty; stopped when it goes.
class Simulator {
 public:
  Simulator(const Tools& tools, const std::string& name, const std::string& state_text = "");
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;
  ~Simulator();

  std::string pty() const { return link_.string(); }
  std::vector<LoggedFrame> Frames() const { return ReadFrameLog(log_); }
  // A time of this program's steady clock on the simulator's clock (that of its frame log).
  double SimSeconds(double steady_s) const { return steady_s - zero_s_; }

 private:
  ChildSpec Spec(const Tools& tools, const std::string& name, const std::string& state_text);
  std::string FirstLine();

  std::filesystem::path log_;
  std::filesystem::path link_;
  std::optional<ChildProcess> child_;
  double zero_s_ = 0;
};

struct ProgramRun {
  int status = -1;  // 128 + the signal's number when a signal ended it
  double wall_s = 0;
  std::string output;
  std::string errors;
};

// Runs a peer's program to its end, its standard input from `input`.
ProgramRun Run(const Tools& tools, const std::vector<std::string>& args, const std::string& input);

// The first line of a program's message, for the table.
std::string FirstLineOf(const std::string& text);

}  // namespace pelmo::peers
