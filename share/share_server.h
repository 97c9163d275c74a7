#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "link/command_set.h"
#include "link/station.h"
#include "share/share_protocol.h"
#include "share/share_socket.h"

namespace pelmo {

// A reading of the radio this young answers a request without asking the radio again.
inline constexpr double kShareFreshSeconds = 1.0;
// Of one client, at most this many requests are answered at one exchange boundary, and of them
// at most one that puts bytes on the line: the program's own exchanges go on in between.
inline constexpr int kShareRequestsPerTurn = 8;

// Shares the radio with other programs through the rigctld protocol on 127.0.0.1:port. Requests
// are served where the step keys are (at exchange boundaries and in pauses, never inside an
// exchange, never while a hold is on or the link is closed), each client in turn. Gets are
// answered from what the program's own polls last read (every status and flags reply on the
// line is seen); sets send the radio's frames and answer at once.
class ShareServer {
 public:
  // Listens (DeviceError 68 when the port cannot be had) and hooks into the station's console
  // and link; the destructor unhooks.
  ShareServer(Station& station, uint16_t port);
  ~ShareServer();
  ShareServer(const ShareServer&) = delete;
  ShareServer& operator=(const ShareServer&) = delete;

  uint16_t port() const { return socket_.port(); }
  // Accepts, reads and answers what can be answered now.
  void Serve();

 private:
  // One reading and when it was last read; a frame that may change the radio's state forgets
  // the value but keeps the times.
  template <typename Value>
  struct Cached {
    std::optional<Value> value;
    double read_at_s = -1e9;    // by anyone
    double polled_at_s = -1e9;  // by the program's own loops
  };
  struct ClientState {
    ShareSession session;
    std::optional<double> waiting_since_s;
  };

  void ServeClient(int client);
  void Observe(const Frame& frame, std::span<const uint8_t> reply);
  template <typename Value>
  void Note(Cached<Value>& cached, const Value& value);
  bool Fresh(const ReadingNeeds& needs, double now_s) const;
  bool PolledLately(const ReadingNeeds& needs, double now_s) const;
  void ReadRadio(const ReadingNeeds& needs);
  void SendOwn(const Frame& frame);
  RigReadings Readings() const;

  Station& station_;
  ShareSocket socket_;
  std::map<int, ClientState> states_;
  Cached<VfoReading> main_;
  Cached<VfoReading> sub_;
  Cached<FlagsReading> flags_;
  bool own_exchange_ = false;
};

}  // namespace pelmo
