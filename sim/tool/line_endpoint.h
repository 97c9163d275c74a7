#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace pelmo::sim::tool {

// Where the simulator meets its client: the master side of a pseudo-terminal, or a loopback TCP
// port. Both hand out a descriptor to wait on and move bytes without blocking.
class LineEndpoint {
 public:
  virtual ~LineEndpoint() = default;
  // The descriptor that becomes readable when the client sends bytes (or connects).
  virtual int WaitFd() const = 0;
  // Reads what has come; 0 when nothing has. A client that left is not an error.
  virtual size_t Read(std::span<uint8_t> buffer) = 0;
  // Writes as much as the line takes now; returns how many bytes it took.
  virtual size_t Write(std::span<const uint8_t> bytes) = 0;
  // True once after a client connected or left, so a partly received frame can be forgotten.
  virtual bool TakeClientChange() { return false; }
  // Where clients reach the simulator: the pseudo-terminal's slave path, or 127.0.0.1:PORT.
  virtual std::string Address() const = 0;
  // The same for a person, with the symlink when there is one (shown as VisibleText).
  virtual std::string Describe() const { return Address(); }
};

// A pseudo-terminal set to raw 4800 baud 8N2; link_path (if not empty) becomes a symlink to its
// slave, removed again when the endpoint goes. Throws std::runtime_error on failure.
std::unique_ptr<LineEndpoint> OpenPtyEndpoint(const std::string& link_path);
// Listens on 127.0.0.1:port and serves one client at a time.
std::unique_ptr<LineEndpoint> OpenTcpEndpoint(int port);

}  // namespace pelmo::sim::tool
