#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// A program run by a command line in place of an outside one (for example the voice-file
// player). args[0] is the command name as written in the line, then its arguments.
using BuiltinCommand = std::function<int(std::span<const std::string> args)>;

// The PC's command processor. A line is split into words on blanks and run as a program with an
// argument vector, never through a shell: a program of the station directory first (the user's
// own), then a built-in command, then a program on PATH, names without regard to case. The
// program runs in the station directory with no input and its output discarded.
class CommandProcessor {
 public:
  // `take_input` reads the key presses made while a program runs into the console, which keeps
  // them for the program that ran the line (as the PC's keyboard buffer did); it is called every
  // few milliseconds while one runs and once when the line is over.
  CommandProcessor(std::filesystem::path station_dir, std::function<void()> take_input);

  void RegisterBuiltin(const std::string& name, BuiltinCommand command);
  // Returns the exit status: 0 for an empty line, 127 when the program cannot be run, 128 plus
  // the signal's number when a signal ended it.
  int Run(std::string_view line);
  // True while a line runs: no key event is served.
  bool running() const { return running_; }

 private:
  int RunProgram(const std::vector<std::string>& words);

  std::filesystem::path station_dir_;
  std::function<void()> take_input_;
  std::map<std::string, BuiltinCommand> builtins_;
  bool running_ = false;
};

}  // namespace pelmo
