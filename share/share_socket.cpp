/*
 * Runs a TCP listener and its clients without ever waiting on a socket, holding the bytes of each
 * client in an input and an output buffer. Pump moves data between sockets and buffers; between
 * pumps the caller looks at Input, removes what it has handled with Consume, and answers through
 * Send or Close. A client that fails or is finished is only marked gone by Drop and stays in the
 * list until the end of Pump, so references to clients hold while they are being served.
 */
#include "share/share_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <utility>

#include "device/device_error.h"
#include "link/fd_channel.h"

namespace pelmo {

namespace {

constexpr int kListenBacklog = 8;
constexpr size_t kReadChunkBytes = 4096;
// The kernel's own send buffer for a client is kept small and fixed (it would otherwise grow to
// megabytes), so that a client that reads nothing is found out by the answer queue's limit.
constexpr int kClientSendBufferBytes = 16 * 1024;

}  // namespace

namespace {

// The socket address of an IPv4 or IPv6 address in text and a port; none for other text.
std::optional<sockaddr_storage> SocketAddress(std::string_view text, uint16_t port) {
  // inet_pton needs a terminated string, which a string_view does not promise. It resolves no host
  // names, so "localhost" gives none.
  const std::string address(text);
  sockaddr_storage storage{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    return storage;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    return storage;
  }
  return std::nullopt;
}

uint16_t PortOf(const sockaddr_storage& storage) {
  return storage.ss_family == AF_INET6
             ? ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port)
             : ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
}

}  // namespace

bool IsShareAddress(std::string_view address) { return SocketAddress(address, 0).has_value(); }

ShareSocket::ShareSocket(std::string_view address_text, uint16_t port, size_t max_line_bytes)
    : max_line_bytes_(max_line_bytes) {
  // Only IPv6 text contains a colon. The brackets keep the port apart in error messages: ::1 with
  // port 4000 becomes [::1]:4000.
  const bool v6 = address_text.find(':') != std::string_view::npos;
  // Built piece by piece: GCC 12 at -O3 takes "[" + std::string(...) for an overlapping copy
  // (-Wrestrict) and fails the release build.
  std::string name(v6 ? "[" : "");
  name.append(address_text);
  if (v6) name.append("]");
  name.append(":").append(std::to_string(port));
  std::optional<sockaddr_storage> address = SocketAddress(address_text, port);
  if (!address) throw DeviceError(kErrDeviceUnavailable, name + ": not an IP address");
  listen_fd_ = ::socket(address->ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw DeviceError(kErrDeviceUnavailable, ErrnoText(name, "socket"));
  const int on = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t length = address->ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  // getsockname overwrites the address with the one actually bound, so a requested port 0 is
  // replaced by the port the kernel chose before PortOf reads it.
  if (::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&*address), length) != 0 ||
      ::listen(listen_fd_, kListenBacklog) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&*address), &length) != 0) {
    // The error is built before close, which may change errno. The descriptor must be closed here
    // because the destructor does not run when a constructor throws.
    const DeviceError error(kErrDeviceUnavailable, ErrnoText(name, "listen"));
    ::close(listen_fd_);
    throw error;
  }
  port_ = PortOf(*address);
}

ShareSocket::~ShareSocket() {
  for (Client& client : clients_) Drop(client);
  ::close(listen_fd_);
}

void ShareSocket::Pump() {
  Accept();
  for (Client& client : clients_) {
    // A closing client is no longer read; it stays only until its queued output is written.
    if (!client.closing) ReadFrom(client);
    WriteTo(client);
    if (client.closing && client.output.empty()) Drop(client);
  }
  std::erase_if(clients_, [](const Client& client) { return client.gone; });
}

void ShareSocket::Accept() {
  while (true) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // Clients still flushing after Close are not counted, so they do not keep a new one out.
    if (OpenClients() >= kMaxShareClients) {
      ::close(fd);
      continue;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kClientSendBufferBytes, sizeof kClientSendBufferBytes);
    Client client;
    // Ids count upwards, whereas the kernel reuses descriptor numbers, so state a caller keeps by
    // id is not taken over by a later client.
    client.id = next_id_++;
    client.fd = fd;
    clients_.push_back(std::move(client));
  }
}

void ShareSocket::ReadFrom(Client& client) {
  std::array<char, kReadChunkBytes> chunk{};
  while (!client.gone && !client.input_ended) {
    const ssize_t got = ::recv(client.fd, chunk.data(), chunk.size(), 0);
    if (got == 0) {
      // The client has sent all it will; what it asked is still answered.
      client.input_ended = true;
      return;
    }
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      Drop(client);
      return;
    }
    if (got < 0) return;
    client.input.append(chunk.data(), static_cast<size_t>(got));
    // What waits unanswered is bounded: a line too long is no request, and a client that
    // sends lines faster than they are answered waits until they are.
    const size_t newline = client.input.rfind('\n');
    // Only the unfinished line after the last newline is measured: for "ab\ncde" the newline is at
    // 2, leaving 6 - 2 - 1 = 3 bytes.
    const size_t open_line =
        newline == std::string::npos ? client.input.size() : client.input.size() - newline - 1;
    if (open_line > max_line_bytes_) {
      Drop(client);
      return;
    }
    if (client.input.size() > kMaxShareOutputBytes) return;
  }
}

void ShareSocket::WriteTo(Client& client) {
  while (!client.gone && !client.output.empty()) {
    const ssize_t sent =
        ::send(client.fd, client.output.data(), client.output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      Drop(client);
      return;
    }
    client.output.erase(0, static_cast<size_t>(sent));
  }
  // Checked after the write attempt, so only what the socket would not take counts against the
  // limit.
  if (client.output.size() > kMaxShareOutputBytes) Drop(client);
}

void ShareSocket::Drop(Client& client) {
  if (client.fd >= 0) ::close(client.fd);
  // With the descriptor reset, a second Drop closes nothing; otherwise it could close a number
  // already reused elsewhere.
  client.fd = -1;
  client.gone = true;
  client.input.clear();
  client.output.clear();
}

ShareSocket::Client* ShareSocket::Find(int id) {
  return const_cast<Client*>(std::as_const(*this).Find(id));
}

const ShareSocket::Client* ShareSocket::Find(int id) const {
  const auto it = std::find_if(clients_.begin(), clients_.end(), [id](const Client& c) {
    // After Close an id finds nothing, even while the client's last output is still being written.
    return c.id == id && !c.gone && !c.closing;
  });
  return it == clients_.end() ? nullptr : &*it;
}

size_t ShareSocket::OpenClients() const {
  return static_cast<size_t>(std::count_if(clients_.begin(), clients_.end(),
                                           [](const Client& c) { return !c.gone && !c.closing; }));
}

std::vector<int> ShareSocket::clients() const {
  std::vector<int> ids;
  for (const Client& client : clients_) {
    if (!client.gone && !client.closing) ids.push_back(client.id);
  }
  return ids;
}

std::string_view ShareSocket::Input(int id) const {
  const Client* client = Find(id);
  // The view points into the client's own buffer, so it must not be used after Consume, Close or
  // the next Pump.
  return client == nullptr ? std::string_view() : std::string_view(client->input);
}

bool ShareSocket::InputEnded(int id) const {
  const Client* client = Find(id);
  // An unknown id counts as ended, which fits its empty Input: nothing more will come.
  return client == nullptr || client->input_ended;
}

void ShareSocket::Consume(int id, size_t bytes) {
  Client* client = Find(id);
  if (client != nullptr) client->input.erase(0, std::min(bytes, client->input.size()));
}

void ShareSocket::Send(int id, std::string_view text) {
  Client* client = Find(id);
  if (client == nullptr) return;
  client->output.append(text);
  // This may drop the client, on a send error or an overfull queue; later calls with its id then
  // do nothing.
  WriteTo(*client);
}

void ShareSocket::Close(int id) {
  Client* client = Find(id);
  if (client == nullptr) return;
  client->closing = true;
  client->input.clear();
  WriteTo(*client);
  // If output remains, a later Pump writes the rest and then drops the client.
  if (client->output.empty()) Drop(*client);
}

}  // namespace pelmo
