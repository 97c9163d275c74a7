#pragma once

#include <optional>
#include <string>

#include "link/fd_channel.h"
#include "link/serial_port.h"

namespace pelmo {

// How long connecting to a serial server may take.
inline constexpr int kTcpConnectTimeoutMs = 3000;

// The radio's line through a serial server on another machine (ser2net and the like), named
// "tcp:HOST:PORT" ("tcp:[::1]:4532" for an IPv6 address). The server keeps the line's own
// settings; this end only moves bytes, without delay (TCP_NODELAY).
class TcpPort : public SerialPort {
 public:
  // Throws DeviceError 68 when the name is malformed or no connection can be made.
  explicit TcpPort(const std::string& name);

  void Write(std::span<const uint8_t> bytes) override { channel_.Write(bytes); }
  size_t Read(std::span<uint8_t> buffer, int wait_ms) override {
    return channel_.Read(buffer, wait_ms);
  }
  std::string Describe() const override { return channel_.name(); }

 private:
  FdChannel channel_;
};

struct TcpAddress {
  std::string host;
  std::string port;
};
// Splits "tcp:HOST:PORT"; nothing when the name is not of that form.
std::optional<TcpAddress> ParseTcpName(const std::string& name);

}  // namespace pelmo
