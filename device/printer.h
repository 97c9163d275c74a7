#pragma once

#include <string>
#include <vector>

namespace pelmo {

// The printer "lpt1": the lines written to it between open and close make one print job.
class Printer {
 public:
  virtual ~Printer() = default;
  // Hands one job to the printer; throws DeviceError when the job cannot be printed (27, out of
  // paper, for a spooler that is missing, refuses or fails).
  virtual void PrintJob(const std::string& text) = 0;
};

// Hands each job on standard input to the system's print spooler command (default "lp"),
// run with an argument vector, never through a shell.
class SpoolerPrinter : public Printer {
 public:
  explicit SpoolerPrinter(std::vector<std::string> command) : command_(std::move(command)) {}
  void PrintJob(const std::string& text) override;

 private:
  std::vector<std::string> command_;
};

}  // namespace pelmo
