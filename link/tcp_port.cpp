/*
 * Opens the connection behind a "tcp:" name and gives the connected socket to the channel that
 * moves the bytes. The name is checked and split, its host is resolved, and the addresses found
 * are tried in turn until one connects. A fault in the name, a failed lookup or a list without a
 * usable address ends in a DeviceError that starts with the name.
 */
#include "link/tcp_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "device/device_error.h"
#include "device/visible_text.h"

namespace pelmo {
namespace {

constexpr std::string_view kPrefix = "tcp:";

// Closes the socket unless it is handed on.
struct SocketGuard {
  int fd;
  ~SocketGuard() {
    if (fd >= 0) ::close(fd);
  }
  // Leaves -1 behind, so the destructor closes nothing and the caller owns the descriptor.
  int Release() { return std::exchange(fd, -1); }
};

// Connects one address within the time-out; -1 with errno set when it cannot.
int ConnectOne(const addrinfo& address, int timeout_ms) {
  SocketGuard socket{::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                              address.ai_protocol)};
  if (socket.fd < 0) return -1;
  // On a non-blocking socket EINPROGRESS means the attempt is still running; poll then bounds the
  // wait.
  if (::connect(socket.fd, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return -1;
    pollfd p{socket.fd, POLLOUT, 0};
    int ready;
    do {
      ready = ::poll(&p, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
      errno = ETIMEDOUT;
      return -1;
    }
    // Poll reports only that the attempt has ended. SO_ERROR tells how, and its code goes into
    // errno for the caller's message.
    int error = 0;
    socklen_t length = sizeof error;
    if (ready < 0 || ::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
      return -1;
    }
    if (error != 0) {
      errno = error;
      return -1;
    }
  }
  // A five-byte frame must leave at once, not wait to be merged with the next one.
  const int on = 1;
  if (::setsockopt(socket.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) return -1;
  return socket.Release();
}

int Connect(const std::string& name) {
  if (const auto fault = TcpNameFault(name)) {
    throw DeviceError(kErrDeviceUnavailable, VisibleText(name) + ": " + *fault);
  }
  const auto address = ParseTcpName(name);
  // Passing the number back through text drops leading zeros: "00080" becomes "80".
  const std::string port = std::to_string(*TcpPortNumber(address->port));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(address->host.c_str(), port.c_str(), &hints, &found);
  if (status != 0) {
    throw DeviceError(kErrDeviceUnavailable, VisibleText(name) + ": " + ::gai_strerror(status));
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
  int last_errno = ECONNREFUSED;
  // Each address gets the full time-out, so two silent ones take about 6 seconds; only the last
  // error is reported.
  for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
    const int fd = ConnectOne(*a, kTcpConnectTimeoutMs);
    if (fd >= 0) return fd;
    last_errno = errno;
  }
  throw DeviceError(kErrDeviceUnavailable,
                    VisibleText(name) + ": cannot connect: " + std::strerror(last_errno));
}

}  // namespace

std::optional<TcpAddress> ParseTcpName(const std::string& name) {
  if (name.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  const std::string rest = name.substr(kPrefix.size());
  // The last colon divides host from port, since an IPv6 host has colons of its own: "[::1]:4532"
  // gives "[::1]" and "4532", and the brackets then come off.
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string host = rest.substr(0, colon);
  std::string port = rest.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host.empty() || port.empty()) return std::nullopt;
  return TcpAddress{host, port};
}

std::optional<uint16_t> TcpPortNumber(std::string_view port) {
  constexpr size_t kMaxDigits = 5;
  // Five digits reach at most 99999, so the sum cannot overflow before the range check.
  if (port.empty() || port.size() > kMaxDigits) return std::nullopt;
  uint32_t number = 0;
  for (const char c : port) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  if (number < 1 || number > 65535) return std::nullopt;
  return static_cast<uint16_t>(number);
}

std::optional<std::string> TcpNameFault(const std::string& name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  const auto address = ParseTcpName(name);
  if (!address) return "not of the form tcp:HOST:PORT";
  if (!TcpPortNumber(address->port)) return "the port must be a number from 1 to 65535";
  return std::nullopt;
}

// Connect runs before the channel exists, so a failed connection throws with no channel built.
TcpPort::TcpPort(const std::string& name)
    : channel_(Connect(name), name, FdChannel::Kind::kSocket) {}

}  // namespace pelmo
