#pragma once

#include <optional>
#include <string>

#include "link/fd_channel.h"
#include "link/serial_port.h"

namespace pelmo {

// The process that holds the device at `path`: the one with its lock, else one that has it open
// among the processes this user may look at (this process's `own_fd` left out); nothing when
// none is found.
std::optional<int> PortHolder(const std::string& path, int own_fd = -1);

// "/dev/ttyUSB0 is in use by another program (pid 1234)", the pid where it is known.
std::string PortInUseText(const std::string& path, std::optional<int> holder);

// Why opening the device `path` failed with the system's error `error_number`, in words for the
// user, with what to do for the usual causes (no such device, no permission to use it).
std::string PortOpenFailure(const std::string& path, int error_number);

// A serial device (a COM port, a USB adapter, a pseudo-terminal) set to the radio's line: raw,
// 4800 baud both ways, 8 data bits, no parity, 2 stop bits, no flow control. Every setting is made
// explicitly, so whatever a previous program left on the port does not matter.
class TermiosPort : public SerialPort {
 public:
  // Throws DeviceError 68 when the device cannot be opened, is not a serial line, or another
  // program holds it (PortInUseText). The port is held for this program alone: locked, and in
  // exclusive mode, which refuses further opens, until it is closed.
  explicit TermiosPort(const std::string& path);
  ~TermiosPort() override;
  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;

  void Write(std::span<const uint8_t> bytes) override { channel_.Write(bytes); }
  size_t Read(std::span<uint8_t> buffer, int wait_ms) override {
    return channel_.Read(buffer, wait_ms);
  }
  std::string Describe() const override { return channel_.name(); }
  // False on a pseudo-terminal, which has no DTR and RTS to raise.
  bool has_modem_lines() const { return has_modem_lines_; }

 private:
  FdChannel channel_;
  bool has_modem_lines_ = false;
};

}  // namespace pelmo
