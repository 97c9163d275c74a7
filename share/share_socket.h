#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// The endpoint listens on loopback, reached by programs on this machine only, unless the user
// names another address.
inline constexpr std::string_view kShareLoopback = "127.0.0.1";
// An address the endpoint may listen on: IPv4 in dotted decimal (0.0.0.0: every interface) or
// IPv6 in its text form without brackets (::1 loopback, :: every interface).
bool IsShareAddress(std::string_view address);

// At most this many programs share the radio at a time; one more is let in and closed at once.
inline constexpr size_t kMaxShareClients = 4;
// What a client has not read of its answers may grow to this much before it is dropped.
inline constexpr size_t kMaxShareOutputBytes = 64 * 1024;

// The TCP endpoint other programs connect to. It never waits: clients are accepted, read
// and written only as far as the sockets allow at once (a write that would block is kept for
// later), so a client that sends nothing, sends without end or reads nothing cannot hold up the
// program. A line longer than `max_line_bytes` ends its client, as does an answer queue past
// kMaxShareOutputBytes. A client that has stopped sending (closed its side) stays until what it
// sent is answered and closed. A client gone never raises SIGPIPE.
class ShareSocket {
 public:
  // Listens on address:port (port 0: a free one, see port()). DeviceError 68 when it cannot.
  ShareSocket(std::string_view address, uint16_t port, size_t max_line_bytes);
  ~ShareSocket();
  ShareSocket(const ShareSocket&) = delete;
  ShareSocket& operator=(const ShareSocket&) = delete;

  uint16_t port() const { return port_; }
  // Accepts, reads and writes what can be done now.
  void Pump();
  // The clients connected, by id, in the order they came.
  std::vector<int> clients() const;
  // What the client has sent and is not consumed yet.
  std::string_view Input(int client) const;
  // Whether the client has stopped sending: Input() is all that will come.
  bool InputEnded(int client) const;
  void Consume(int client, size_t bytes);
  // Queues text for the client and writes what the socket takes now.
  void Send(int client, std::string_view text);
  // The client is no longer one of clients(): its queue is written as the socket takes it,
  // then it is closed.
  void Close(int client);

 private:
  struct Client {
    int id = 0;
    int fd = -1;
    std::string input;
    std::string output;
    bool input_ended = false;
    bool closing = false;
    bool gone = false;
  };
  void Accept();
  void ReadFrom(Client& client);
  void WriteTo(Client& client);
  void Drop(Client& client);
  Client* Find(int id);
  const Client* Find(int id) const;
  size_t OpenClients() const;

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  size_t max_line_bytes_;
  int next_id_ = 1;
  std::vector<Client> clients_;
};

}  // namespace pelmo
