#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
// Splits "tcp:HOST:PORT"; nothing when the name is not of that form. The port is checked apart,
// by TcpPortNumber.
std::optional<TcpAddress> ParseTcpName(const std::string& name);
// A port number of 1 to 65535 written in decimal digits; nothing for anything else (a sign, a
// blank, a service name, 0, or 99999, which the resolver would wrap round to another port).
std::optional<uint16_t> TcpPortNumber(std::string_view port);
// Why a "tcp:" name cannot be used ("not of the form tcp:HOST:PORT", "the port must be a number
// from 1 to 65535"); nothing when it can, or when the name is not a "tcp:" name at all.
std::optional<std::string> TcpNameFault(const std::string& name);

}  // namespace pelmo
