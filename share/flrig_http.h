#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// The largest request (headers and body) a client may send; a larger one ends its client.
inline constexpr size_t kMaxFlrigRequestBytes = 16 * 1024;
// How long a client may take to read an answer.
inline constexpr double kFlrigWriteSeconds = 5.0;

// The HTTP side of flrig's endpoint: clients POST XML-RPC calls to it and keep their connection
// open between them, as flrig's own clients do. It never waits: Pump() accepts, reads and writes
// only as far as the sockets allow at once, so a client that sends nothing, sends garbage or
// reads nothing cannot hold up the program. Each client has at most one request waiting for its
// answer; it is read no further until that answer is written. A request that is no HTTP, is too
// large, or a client that stops reading its answer, ends its client. A request other than POST
// gets 405 at once. At most kMaxShareClients clients at a time; one more is let in and closed.
class FlrigHttp {
 public:
  // Listens on address:port (port 0: a free one, see port()). DeviceError 68 when it cannot.
  // A client that takes longer than write_seconds to read an answer is dropped.
  FlrigHttp(std::string_view address, uint16_t port, double write_seconds = kFlrigWriteSeconds);
  ~FlrigHttp();
  FlrigHttp(const FlrigHttp&) = delete;
  FlrigHttp& operator=(const FlrigHttp&) = delete;

  uint16_t port() const;
  // Accepts, reads and writes what can be done now.
  void Pump();
  // The clients connected, by id, in the order they came.
  std::vector<int> clients() const;
  // The body of the client's request that waits for its answer; none while none waits.
  std::optional<std::string_view> Request(int client) const;
  // Answers the waiting request with an XML body (200, text/xml).
  void Answer(int client, std::string body);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pelmo
