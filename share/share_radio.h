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
// Where the line is busy (a reply awaited, say), a get whose reading is older than
// kShareFreshSeconds, and that nothing has changed since, waits this long for a boundary that may
// ask the radio afresh; then the reading held answers it. Clients give up after a fifth of a
// second or so.
inline constexpr double kShareHeldAnswerSeconds = 0.1;

// Where an endpoint is served: at an exchange boundary, where it may put frames on the line; or
// where the line is busy (inside a step burst, during a programming run, while a reply is
// awaited), where it answers only from the readings held and sends nothing.
enum class SharePass { kBoundary, kLineFree };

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
// each exchange boundary, and in a line-free pass where the line is busy, in the order they
// were added.
//
// A frame of an endpoint that may change the radio's state (a client's set) forgets the
// readings: that client's next get waits for the poll after its set. One of the program's own
// (a step, a channel programmed) only supersedes them: no longer fresh for a boundary, but still
// what the last poll read for the line-free pass, until the next poll brings the new values.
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

  // An endpoint to serve at each boundary and line-free pass; its id names its clients.
  // RemoveEndpoint before the endpoint goes.
  int AddEndpoint(std::function<void(SharePass)> serve);
  void RemoveEndpoint(int endpoint);

  Station& station() { return station_; }
  double Now() { return station_.console.MonotonicSeconds(); }
  RigReadings Readings() const;
  // Whether what is needed is held, current and read within kShareFreshSeconds (by anyone).
  bool Fresh(const ReadingNeeds& needs, double now_s) const;
  // In the line-free pass: whether the readings held may answer now. A request that must wait
  // starts its waiting time.
  bool HeldAnswers(const ReadingNeeds& needs, std::optional<double>& waiting_since_s,
                   double now_s) const;
  // Whether a loop of the program has read what is needed lately, so that its next poll will.
  bool PolledLately(const ReadingNeeds& needs, double now_s) const;
  // Asks the radio for what is needed, here and now.
  void ReadRadio(const ReadingNeeds& needs);
  // Sends a frame on behalf of a client (none: of nobody).
  void SendFor(std::optional<ShareClient> client, const Frame& frame);
  // The client is gone: a carrier it started goes off, at once at a boundary, else at the next
  // one; meanwhile no get is answered from the flags read while it was on.
  void Departed(ShareClient client, SharePass pass);

 private:
  // One reading and when it was last read; a frame that may change the radio's state forgets
  // the value but keeps the times.
  template <typename Value>
  struct Cached {
    std::optional<Value> value;
    bool superseded = false;
    double read_at_s = -1e9;    // by anyone
    double polled_at_s = -1e9;  // by the program's own loops
  };

  void ServeEndpoints(SharePass pass);
  void UnkeyForDeparted();
  void Observe(const Frame& frame, std::span<const uint8_t> reply);
  template <typename Value>
  void Note(Cached<Value>& cached, const Value& value);
  // Held, current or not.
  bool Held(const ReadingNeeds& needs) const;
  // Held, and either superseded by the program's own frames or read within kShareFreshSeconds.
  bool HeldAnswersAtOnce(const ReadingNeeds& needs, double now_s) const;
  // The readings a frame without a reply may have changed.
  void Forget();
  void Supersede();

  Station& station_;
  std::vector<std::pair<int, std::function<void(SharePass)>>> endpoints_;
  int next_endpoint_ = 1;
  Cached<VfoReading> main_;
  Cached<VfoReading> sub_;
  Cached<FlagsReading> flags_;
  Cached<uint8_t> meter_;
  // The frames on the line now are an endpoint's (a client's set, a reading of its own).
  bool own_frames_ = false;
  // A pass is running: the link it uses serves the line-free pass, which must not nest in it.
  bool serving_ = false;
  // The client whose frames are being written (none: the program's own); and the client whose
  // key-down is the last transmit frame written (none: nobody's, or the program's).
  std::optional<ShareClient> sending_for_;
  std::optional<ShareClient> keyed_by_;
  // A client that keyed the radio went away where the line was busy: its carrier goes off at the
  // next boundary.
  std::optional<ShareClient> unkey_owed_for_;
};

}  // namespace pelmo
