#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace pelmo::sim {

// One byte on the line: a start bit, 8 data bits and 2 stop bits at 4800 baud.
inline constexpr double kByteSeconds = 11.0 / 4800.0;
// A frame whose bytes have not all come this long after its first one (its own five bytes' line
// time and 50 ms) was left by a client that went away in the middle of it: the next byte starts
// a frame of its own. A pseudo-terminal says nothing of its clients, so without this every later
// frame would be shifted by the bytes left over. The 50 ms cover a client that writes a frame in
// pieces (a serial server relaying it in several packets, a program pacing its bytes a few
// milliseconds apart, a busy machine's scheduling), and are still far shorter than a new client
// takes to open the line and start.
inline constexpr double kPartialFrameSeconds = 5 * kByteSeconds + 0.050;

// A fault that starts at a moment, so that it lands inside a given function of the program:
// after some seconds, at the first frame with a given opcode (and fourth byte), or when the
// radio's owner arms it (ArmFault). From then on it hits every reply, or the first `replies`.
enum class FaultKind {
  kNone,
  kSilent,   // no reply
  kLate,     // the reply starts late_reply_s late
  kShort,    // the reply lacks its last byte
  kGarbage,  // the reply's bytes are noise
  kHangUp,   // the line is closed (played by the stand-alone tool; the radio only notes it)
};

struct FaultTrigger {
  std::optional<double> after_s{};  // on the radio's time scale
  std::optional<uint8_t> opcode{};
  std::optional<uint8_t> byte4{};  // with opcode: only a frame with this fourth byte
};

// Faults the simulator can play, for tests of the program's failure handling. Exchanges are the
// requests that have a reply (0x10, 0xF7, 0xFA), counted from 0; commands without a reply are
// carried out whatever the faults.
struct Faults {
  FaultKind kind = FaultKind::kNone;
  FaultTrigger trigger{};
  int replies = -1;              // >=0: the started fault hits only this many replies
  int drop_reply_after = -1;     // >=0: the reply to this exchange (counted from 0) never comes
  int silent_after = -1;         // >=0: no reply at all from this exchange on
  int short_reply_after = -1;    // >=0: that reply loses its last byte
  int garbage_reply_after = -1;  // >=0: that reply's bytes are replaced by noise
  // Extra delay before every reply; with FaultKind::kLate only before those the fault hits.
  double late_reply_s = 0;
  // Identification reply bytes 4 and 5 (the radio's answer to 0xFA at start-up and later).
  std::optional<uint8_t> flags_byte4{};
  std::optional<uint8_t> flags_byte5{};
};

struct SimOptions {
  uint32_t seed = 1;
  bool paced = true;        // bytes at 11 bit times at 4800 baud
  double turnaround_s = 0;  // pause between a request's last byte and its reply
  Faults faults;
  std::string frame_log_path;  // every frame received, one line each, when not empty
};

class RadioModel;

// The simulated FT-1000D as a line: bytes from the computer go in with the time they were
// written; reply bytes come out at the times they would arrive. Times are seconds on any
// monotonic scale chosen by the caller.
class SimulatedRadio {
 public:
  explicit SimulatedRadio(SimOptions options);
  ~SimulatedRadio();
  // Takes bytes written at now_s. A frame begun more than kPartialFrameSeconds before a byte
  // arrives is dropped, and that byte begins a new frame.
  void Receive(std::span<const uint8_t> bytes, double now_s);
  // Moves the reply bytes that have arrived by now_s into out; returns how many.
  size_t Transmit(std::span<uint8_t> out, double now_s);
  // When the next reply byte arrives, if one is on its way.
  std::optional<double> NextByteTime() const;
  RadioModel& model();
  // Starts the fault now, if there is one and it has not started yet.
  void ArmFault(double now_s);
  // Starts a fault whose time has come; returns whether the fault has started.
  bool FaultStarted(double now_s);
  // When a fault waits for its time, that time.
  std::optional<double> FaultDueTime() const;
  // Forgets a frame that has only partly arrived and the reply bytes not yet sent: a new client
  // on the line must not get the end of an exchange that was not its own.
  void ResetFrame();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pelmo::sim
