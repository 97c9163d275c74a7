#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace pelmo {

// The byte channel to the radio: a real serial port (termios), a TCP connection to a serial
// server, or the simulated radio in process. All 256 byte values pass unchanged.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Hands the bytes to the port; throws DeviceError (57) when the port fails.
  virtual void Write(std::span<const uint8_t> bytes) = 0;
  // Reads what has arrived into `buffer`, waiting at most wait_ms for the first byte; returns the
  // number of bytes read, 0 when none came in time. Throws DeviceError (57) on a failure.
  virtual size_t Read(std::span<uint8_t> buffer, int wait_ms) = 0;
  // How the port was reached, for messages and the trace ("/dev/ttyS0", "tcp:host:4532", "sim").
  virtual std::string Describe() const = 0;
};

// Options of the in-process simulated radio ("sim" ports).
struct SimPortOptions {
  uint32_t seed = 1;
  bool paced = true;  // bytes at the real line rate, 11 bit times at 4800 baud each
};

// Opens a port from its name: a device path, "tcp:HOST:PORT", or "sim". Throws DeviceError
// (68, device unavailable) when it cannot be opened.
std::unique_ptr<SerialPort> OpenSerialPort(const std::string& name, const SimPortOptions& sim);

}  // namespace pelmo
