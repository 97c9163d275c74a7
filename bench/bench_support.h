#pragma once

// What the benches share: a printer that prints nothing, wall-clock seconds, and the command line
// each prints beside its figures so that they can be made again.

#include <chrono>
#include <string>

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
