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
// Where the line is busy (a reply awaited, say), a get whose reading is older than
// kShareFreshSeconds, and that nothing has changed since, waits this long for a boundary that may
// ask the radio afresh; then the reading held answers it. Clients give up after a fifth of a
// second or so.
inline constexpr double kShareHeldAnswerSeconds = 0.1;

// Shares the radio with other programs through the rigctld protocol on address:port. Requests
// are served where the step keys are (at exchange boundaries and in pauses, never inside an
// exchange, never while a hold is on or once the link is closed), each client in turn, from the
// title screen on: until the radio has identified itself only what needs no radio is answered.
// Gets are answered from what the program's own polls last read (every status and flags reply
// on the line is seen); sets send the radio's frames and answer at once.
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
// a loop of the program or another client has keyed or unkeyed the radio since, the transmitter
// is theirs and is left alone.
class ShareServer {
 public:
  // Listens (DeviceError 68 when the port cannot be had) and hooks into the station's console
  // and link; the destructor unhooks.
  ShareServer(Station& station, uint16_t port, std::string_view address = kShareLoopback);
  ~ShareServer();
  ShareServer(const ShareServer&) = delete;
  ShareServer& operator=(const ShareServer&) = delete;

  uint16_t port() const { return socket_.port(); }
  // Accepts, reads and answers what can be answered now.
  void Serve();
  // The same without a byte on the radio line: answers only from the readings held.
  void ServeWithoutLine();

 private:
  // One reading and when it was last read. A frame of this server that may change the radio's
  // state forgets the value but keeps the times; one of the program's own marks it superseded:
  // kept for the line-free pass, no longer fresh for a boundary.
  template <typename Value>
  struct Cached {
    std::optional<Value> value;
    bool superseded = false;
    double read_at_s = -1e9;    // by anyone
    double polled_at_s = -1e9;  // by the program's own loops
  };
  struct ClientState {
    ShareSession session;
    std::optional<double> waiting_since_s;
  };
  enum class Pass { kBoundary, kLineFree };

  void ServeAll(Pass pass);
  void ServeClient(int client, Pass pass);
  // In the line-free pass: whether the readings held may answer now. A request that must wait
  // starts its waiting time.
  bool HeldAnswers(const ReadingNeeds& needs, ClientState& state, double now_s) const;
  // The clients gone since the last look are forgotten; one that left the radio keyed unkeys it.
  void ForgetDeparted();
  void Observe(const Frame& frame, std::span<const uint8_t> reply);
  template <typename Value>
  void Note(Cached<Value>& cached, const Value& value);
  // Held, current and read within kShareFreshSeconds.
  bool Fresh(const ReadingNeeds& needs, double now_s) const;
  // Held, current or not.
  bool Held(const ReadingNeeds& needs) const;
  // Held, and either superseded by the program's own frames or read within kShareFreshSeconds.
  bool HeldAnswersAtOnce(const ReadingNeeds& needs, double now_s) const;
  // The readings a frame without a reply may have changed.
  void Forget();
  void Supersede();
  bool PolledLately(const ReadingNeeds& needs, double now_s) const;
  void ReadRadio(const ReadingNeeds& needs);
  void SendFor(std::optional<int> client, const Frame& frame);
  RigReadings Readings() const;

  Station& station_;
  ShareSocket socket_;
  std::map<int, ClientState> states_;
  Cached<VfoReading> main_;
  Cached<VfoReading> sub_;
  Cached<FlagsReading> flags_;
  Cached<uint8_t> meter_;
  // The frames on the line now are this server's (a client's set, its own reading of the radio).
  bool own_frames_ = false;
  // A pass is running: the link it uses serves the line-free pass, which must not nest in it.
  bool serving_ = false;
  // The client whose frames are being written (none: the server's own); and the client whose
  // key-down is the last transmit frame written (none: nobody's, or the program's).
  std::optional<int> sending_for_;
  std::optional<int> keyed_by_;
};

}  // namespace pelmo
