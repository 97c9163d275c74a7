#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "share/flrig_http.h"
#include "share/flrig_protocol.h"
#include "share/share_radio.h"
#include "share/share_socket.h"

namespace pelmo {

// Shares the radio with other programs through flrig's XML-RPC interface on address:port,
// beside the rigctld endpoint and from the same record of the radio (ShareRadio), with the same
// rules: calls are served at exchange boundaries, each client in turn, from the title screen on
// (until the radio has identified itself only what needs no radio is answered); gets are
// answered from what the program's own polls last read, or once the poll is long in coming, from
// a read of its own; sets send the radio's frames and answer at once. Where the line is busy a
// line-free pass answers the gets the readings held can answer, and the rest wait for a
// boundary. A client that keyed the transmitter and goes away unkeys it.
class FlrigServer {
 public:
  // Listens (DeviceError 68 when the port cannot be had) and is served by the radio's share.
  FlrigServer(ShareRadio& radio, uint16_t port, std::string_view address = kShareLoopback);
  ~FlrigServer();
  FlrigServer(const FlrigServer&) = delete;
  FlrigServer& operator=(const FlrigServer&) = delete;

  uint16_t port() const { return http_.port(); }
  // Accepts, reads and answers what can be answered now.
  void Serve() { ServeAll(SharePass::kBoundary); }
  // The same without a byte on the radio line: answers only from the readings held.
  void ServeWithoutLine() { ServeAll(SharePass::kLineFree); }

 private:
  void ServeAll(SharePass pass);
  void ServeClient(int client, SharePass pass);
  // The clients gone since the last look are forgotten; one that left the radio keyed unkeys it.
  void ForgetDeparted(SharePass pass);

  ShareRadio& radio_;
  FlrigHttp http_;
  int endpoint_;
  FlrigSession session_;
  // Each client, and since when its call has waited for the poll.
  std::map<int, std::optional<double>> waiting_since_s_;
};

}  // namespace pelmo
