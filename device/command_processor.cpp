#include "device/command_processor.h"

#include <utility>
#include <vector>

#include "device/ascii_text.h"
#include "device/command_line.h"

namespace pelmo {
namespace {

// How often a running program is looked at while the keys typed meanwhile are taken in.
constexpr int kCommandPollMs = 5;
constexpr int kNotRunnable = 127;

}  // namespace

CommandProcessor::CommandProcessor(std::filesystem::path station_dir,
                                   std::function<void()> take_input)
    : station_dir_(std::move(station_dir)), take_input_(std::move(take_input)) {}

void CommandProcessor::RegisterBuiltin(const std::string& name, BuiltinCommand command) {
  builtins_[LoweredAscii(name)] = std::move(command);
}

int CommandProcessor::Run(std::string_view line) {
  const std::vector<std::string> words = SplitCommandLine(line);
  if (words.empty()) return 0;
  running_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{running_};
  int status = kNotRunnable;
  // The user's own program of the station directory stands in for a built-in of that name, as
  // a VPLAY.EXE copied next to the program did on the PC.
  const auto builtin = FindStationProgram(words.front(), station_dir_)
                           ? builtins_.end()
                           : builtins_.find(LoweredAscii(words.front()));
  if (builtin != builtins_.end()) {
    status = builtin->second(words);
  } else {
    status = RunProgram(words);
  }
  if (take_input_) take_input_();
  return status;
}

int CommandProcessor::RunProgram(const std::vector<std::string>& words) {
  const auto program = FindProgram(words.front(), station_dir_);
  if (!program) return kNotRunnable;
  ChildSpec spec;
  spec.program = *program;
  spec.argv = words;
  spec.work_dir = station_dir_;
  auto child = ChildProcess::Start(spec);
  if (!child) return kNotRunnable;
  while (true) {
    if (const auto done = child->TryWait()) return *done;
    if (take_input_) take_input_();
    SleepRealMs(kCommandPollMs);
  }
}

}  // namespace pelmo
