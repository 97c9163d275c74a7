/*
 * Moves bytes over a non-blocking descriptor, with WaitFor as the one place that blocks. Write
 * tries first and waits only when the port is full, while Read waits first and then takes what has
 * come, which may be less than the buffer holds. Running out of time is an empty result for Read
 * but an error for Write.
 */
#include "link/fd_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "device/device_error.h"
#include "device/visible_text.h"

namespace pelmo {

// Reads errno, so call it before anything else can change it.
std::string ErrnoText(const std::string& name, const std::string& what) {
  return VisibleText(name) + ": " + what + ": " + std::strerror(errno);
}

FdChannel::~FdChannel() {
  if (fd_ >= 0) ::close(fd_);
}

short FdChannel::WaitFor(short events, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so signals that interrupt poll() do not lengthen the wait.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd_, events, 0};
    const int ready = ::poll(&p, 1, left_ms > 0 ? static_cast<int>(left_ms) : 0);
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw DeviceError(kErrDeviceIo, ErrnoText(name_, "poll"));
    }
    if (ready == 0) return 0;
    // Data still waiting is taken before a hang-up is reported.
    if ((p.revents & (events | POLLHUP)) == 0) {
      // Reached when poll() reports only an error condition, such as POLLERR or POLLNVAL.
      throw DeviceError(kErrDeviceIo, VisibleText(name_) + ": the line failed");
    }
    return p.revents;
  }
}

void FdChannel::Write(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    // A socket whose far end has gone must fail the write, not raise SIGPIPE.
    const ssize_t written = kind_ == Kind::kSocket
                                ? ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                : ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      // A write may take only part of the bytes; the loop goes on with the rest.
      bytes = bytes.subspan(static_cast<size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The time-out starts anew at each wait, so it limits one stall and not the whole write.
      if (WaitFor(POLLOUT, kWriteReadyTimeoutMs) == 0) {
        throw DeviceError(kErrDeviceTimeout, VisibleText(name_) + ": the port takes no more bytes");
      }
      continue;
    }
    throw DeviceError(kErrDeviceIo, ErrnoText(name_, "write"));
  }
}

size_t FdChannel::Read(std::span<uint8_t> buffer, int wait_ms) {
  if (buffer.empty()) return 0;
  const short ready = WaitFor(POLLIN, wait_ms < 0 ? 0 : wait_ms);
  if (ready == 0) return 0;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got > 0) return static_cast<size_t>(got);
    if (got == 0) {
      // A terminal's empty read is only no data, unless the line has been hung up.
      if (kind_ == Kind::kTerminal && (ready & POLLHUP) == 0) return 0;
      throw DeviceError(kErrDeviceIo, VisibleText(name_) + ": the other end has gone");
    }
    if (errno == EINTR) continue;
    // Readiness can prove empty by the time of the read; that counts as no data, like a time-out.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    throw DeviceError(kErrDeviceIo, ErrnoText(name_, "read"));
  }
}

}  // namespace pelmo
