#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "link/command_set.h"
#include "link/station.h"
#include "share/share_protocol.h"

namespace pelmo {

// A reading of the radio this young answers a request without asking the radio again.
inline constexpr double kShareFreshSeconds = 1.0;

// One client of one endpoint.
struct ShareClient {
  int endpoint = 0;
  int client = 0;
  auto operator<=>(const ShareClient&) const = default;
};

// What the endpoints that share the radio (rigctld's, flrig's) have in common: one record of
// what the radio last said, kept from every status, flags and meter reply on the line (the
// program's own polls and the endpoints' reads alike), and one record of which client keyed
// the transmitter. It hooks into the station's console and link and serves every endpoint at
// each exchange boundary, in the order they were added.
//
// A client that keys the transmitter and goes away unkeys it, as long as its own key-down is
// still the last transmit frame on the line: once the operator, a loop of the program or another
// client (of either endpoint) has keyed or unkeyed the radio since, the transmitter is theirs and
// is left alone.
class ShareRadio {
 public:
  explicit ShareRadio(Station& station);
  ~ShareRadio();
  ShareRadio(const ShareRadio&) = delete;
  ShareRadio& operator=(const ShareRadio&) = delete;

  // An endpoint to serve at each boundary; its id names its clients. RemoveEndpoint before the
  // endpoint goes.
  int AddEndpoint(std::function<void()> serve);
  void RemoveEndpoint(int endpoint);

  Station& station() { return station_; }
  double Now() { return station_.console.MonotonicSeconds(); }
  RigReadings Readings() const;
  // Whether what is needed was read within kShareFreshSeconds (by anyone).
  bool Fresh(const ReadingNeeds& needs, double now_s) const;
  // Whether a loop of the program has read what is needed lately, so that its next poll will.
  bool PolledLately(const ReadingNeeds& needs, double now_s) const;
  // Asks the radio for what is needed, here and now.
  void ReadRadio(const ReadingNeeds& needs);
  // Sends a frame on behalf of a client (none: of nobody).
  void SendFor(std::optional<ShareClient> client, const Frame& frame);
  // The client is gone: a carrier it started goes off.
  void Departed(ShareClient client);

 private:
  // One reading and when it was last read; a frame that may change the radio's state forgets
  // the value but keeps the times.
  template <typename Value>
  struct Cached {
    std::optional<Value> value;
    double read_at_s = -1e9;    // by anyone
    double polled_at_s = -1e9;  // by the program's own loops
  };

  void ServeEndpoints();
  void Observe(const Frame& frame, std::span<const uint8_t> reply);
  template <typename Value>
  void Note(Cached<Value>& cached, const Value& value);

  Station& station_;
  std::vector<std::pair<int, std::function<void()>>> endpoints_;
  int next_endpoint_ = 1;
  Cached<VfoReading> main_;
  Cached<VfoReading> sub_;
  Cached<FlagsReading> flags_;
  Cached<uint8_t> meter_;
  bool own_exchange_ = false;
  // The client whose frames are being written (none: the program's own); and the client whose
  // key-down is the last transmit frame written (none: nobody's, or the program's).
  std::optional<ShareClient> sending_for_;
  std::optional<ShareClient> keyed_by_;
};

}  // namespace pelmo
