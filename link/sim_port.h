#pragma once

#include <chrono>
#include <string>

#include "link/serial_port.h"
#include "sim/simulated_radio.h"

namespace pelmo {

// The simulated FT-1000D inside the program, on the time of a steady clock: a read waits, as on a
// real line, until the next reply byte is due or its wait is over.
class SimPort : public SerialPort {
 public:
  explicit SimPort(const SimPortOptions& options);

  void Write(std::span<const uint8_t> bytes) override;
  size_t Read(std::span<uint8_t> buffer, int wait_ms) override;
  std::string Describe() const override { return "sim"; }
  sim::SimulatedRadio& radio() { return radio_; }

 private:
  double NowSeconds() const;

  sim::SimulatedRadio radio_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace pelmo
