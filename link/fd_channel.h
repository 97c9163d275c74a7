#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pelmo {

// How long a write may wait for the port to take more bytes before it is a device time-out.
inline constexpr int kWriteReadyTimeoutMs = 2000;

// A non-blocking file descriptor (serial device or socket) with the waits the link needs: reads
// wait with poll() for the first byte, writes wait while the port's buffer is full. Owns and
// closes the descriptor. Failures are DeviceError 57, a write that cannot proceed 24.
class FdChannel {
 public:
  enum class Kind { kTerminal, kSocket };
  FdChannel(int fd, std::string name, Kind kind) : fd_(fd), name_(std::move(name)), kind_(kind) {}
  ~FdChannel();
  FdChannel(const FdChannel&) = delete;
  FdChannel& operator=(const FdChannel&) = delete;

  void Write(std::span<const uint8_t> bytes);
  size_t Read(std::span<uint8_t> buffer, int wait_ms);
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

 private:
  // Waits for `events` (or a hang-up) at most timeout_ms; the events seen, 0 when the time ran
  // out.
  short WaitFor(short events, int timeout_ms);

  int fd_;
  std::string name_;
  Kind kind_;
};

// "name: what failed: strerror(errno)".
std::string ErrnoText(const std::string& name, const std::string& what);

}  // namespace pelmo
