#pragma once

// What the benches share: a printer that prints nothing, wall-clock seconds, and the command line
// each prints beside its figures so that they can be made again.

#include <poll.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "device/frontend.h"
#include "device/printer.h"

namespace pelmo::bench {

using Steady = std::chrono::steady_clock;

inline double SecondsSince(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

class NullPrinter : public Printer {
 public:
  void PrintJob(const std::string&) override {}
};

// A terminal with no one typing: each read waits its time out, as poll() on the keyboard does.
class QuietFrontend : public Frontend {
 public:
  void Present(ScreenModel&) override {}
  std::vector<KeyPress> ReadKeys(int wait_ms) override {
    if (wait_ms > 0) poll(nullptr, 0, wait_ms);
    return {};
  }
  void Suspend() override {}
  void Resume() override {}
  void Finish(const ScreenModel&, std::string_view) override {}
};

// The words the bench was started with, one blank between them.
inline std::string CommandLine(int argc, char** argv) {
  std::string command;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) command += ' ';
    command += argv[i];
  }
  return command;
}

}  // namespace pelmo::bench
