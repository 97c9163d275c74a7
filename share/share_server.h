#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "link/station.h"
#include "share/share_protocol.h"
#include "share/share_radio.h"
#include "share/share_socket.h"

namespace pelmo {

// Of one client, at most this many requests are answered at one exchange boundary, and of them
// at most one that puts bytes on the line: the program's own exchanges go on in between.
inline constexpr int kShareRequestsPerTurn = 8;

// Shares the radio with other programs through the rigctld protocol on address:port. Requests
// are served where the step keys are (at exchange boundaries and in pauses, never inside an
// exchange, never while a hold is on or once the link is closed), each client in turn, from the
// title screen on: until the radio has identified itself only what needs no radio is answered.
// Gets are answered from what the program's own polls last read (every status and flags reply
// on the line is seen, see ShareRadio); sets send the radio's frames and answer at once.
//
// Where the step keys cannot be served (inside a step burst, during a programming run, while a
// reply is awaited) a line-free pass answers what needs no line: each client's requests in order
// up to the first that would put bytes on the line (a set, a reading not held), which waits for
// a boundary. A reading the program's own frames have since changed (a step, a channel
// programmed) answers there at once, as the last poll read it, however long the line stays busy;
// one a client's set has changed never does, so that client's next get waits for the poll after
// its set.
//
// A client that keys the transmitter and goes away (closes, says goodbye, is dropped) unkeys it,
// as long as its own key-down is still the last transmit frame on the line: once the operator,
// a loop of the program or another client (of either endpoint) has keyed or unkeyed the radio
// since, the transmitter is theirs and is left alone.
class ShareServer {
 public:
  // Listens (DeviceError 68 when the port cannot be had) and is served by the radio's share,
  // which other endpoints may use too.
  ShareServer(ShareRadio& radio, uint16_t port, std::string_view address = kShareLoopback);
  // The same with a share of its own, hooked into the station's console and link.
  ShareServer(Station& station, uint16_t port, std::string_view address = kShareLoopback);
  ~ShareServer();
  ShareServer(const ShareServer&) = delete;
  ShareServer& operator=(const ShareServer&) = delete;

  uint16_t port() const { return socket_.port(); }
  // Accepts, reads and answers what can be answered now.
  void Serve() { ServeAll(SharePass::kBoundary); }
  // The same without a byte on the radio line: answers only from the readings held.
  void ServeWithoutLine() { ServeAll(SharePass::kLineFree); }

 private:
  struct ClientState {
    ShareSession session;
    std::optional<double> waiting_since_s;
  };

  void ServeAll(SharePass pass);
  void ServeClient(int client, SharePass pass);
  // The clients gone since the last look are forgotten; one that left the radio keyed unkeys it.
  void ForgetDeparted(SharePass pass);
  ShareClient Key(int client) const { return {endpoint_, client}; }

  std::unique_ptr<ShareRadio> own_radio_;  // with the station's constructor only
  ShareRadio& radio_;
  ShareSocket socket_;
  int endpoint_;
  std::map<int, ClientState> states_;
};

}  // namespace pelmo
