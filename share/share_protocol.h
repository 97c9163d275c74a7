#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/command_set.h"

namespace pelmo {

// The text protocol of Hamlib's rigctld, as far as other programs need it to share the radio:
// frequency, mode and passband, PTT, VFO and split (with its own frequency and mode), the
// clarifier as RIT and XIT, the S-meter, the dial lock, the VFO operations the radio has frames
// for, and what Hamlib's network client and other programs ask to learn what the radio can do.
// Pure: a request line in, an answer and the frames to send out.

// What is known of one VFO from its 16-byte record: bytes 2 to 9.
struct VfoReading {
  int64_t freq_10hz = 0;
  uint8_t mode = 0;       // 0 LSB, 1 USB, 2 CW, 3 AM, 4 FM, 5 RTTY, 6 PKT
  uint8_t filter = 0;     // low bits the filter, 128 the RTTY upper side or PKT FM
  uint8_t clarifier = 0;  // bit 0 the TX clarifier on, bit 1 the RX clarifier (and the shift)
  int offset_10hz = 0;    // the clarifier offset, signed
};

// The first three bytes of the flags reply.
struct FlagsReading {
  uint8_t flag1 = 0;
  uint8_t flag2 = 0;
  uint8_t flag3 = 0;
};

// Which readings a request needs to be answered.
struct ReadingNeeds {
  bool main = false;
  bool sub = false;
  bool flags = false;
  bool meter = false;
  bool any() const { return main || sub || flags || meter; }
};

struct RigReadings {
  std::optional<VfoReading> main;
  std::optional<VfoReading> sub;
  std::optional<FlagsReading> flags;
  std::optional<uint8_t> meter;  // byte 1 of the meter reply: the reading now
  // A loop of the program is tuning the radio (a scan, programming the memories): PTT on is
  // refused, as a transmitting radio must not be tuned, and so is every other request that would
  // send the radio a frame (a frequency, a mode, split, the clarifier), which would throw the loop
  // off its course; only PTT off is taken.
  bool keying_refused = false;
  // The radio has identified itself on an open line. Before that (the title screen, set-up)
  // only what needs no radio is answered; the rest gets the error of a radio out of reach.
  bool radio_ready = true;
};

// VFO A is the radio's main VFO, VFO B its sub VFO.
enum class ShareVfo { kA, kB };

// What one client has chosen: the VFO its frequency and mode requests address.
struct ShareSession {
  ShareVfo vfo = ShareVfo::kA;
};

enum class ShareCommand {
  kNone,  // only blanks and line ends: nothing to answer
  kUnknown,
  kGetFreq,
  kSetFreq,
  kGetMode,
  kSetMode,
  kGetVfo,
  kSetVfo,
  kGetPtt,
  kSetPtt,
  kGetSplitVfo,
  kSetSplitVfo,
  kGetSplitFreq,
  kSetSplitFreq,
  kGetSplitMode,
  kSetSplitMode,
  kGetRit,
  kSetRit,
  kGetXit,
  kSetXit,
  kGetLevel,
  kGetFunc,
  kSetFunc,
  kCheckVfo,
  kDumpState,
  kGetPowerStat,
  kGetLockMode,
  kGetVfoInfo,
  kGetRigInfo,
  kGetVfoList,
  kGetModes,
  kDumpCaps,
  kVfoOp,
  kQuit,
};

struct ShareRequest {
  ShareCommand command = ShareCommand::kUnknown;
  std::vector<std::string> args;
  // A request that starts with '+' (or another separator such as ';') wants the long answer,
  // each value named; '+' puts the values on lines of their own, the others between them.
  bool extended = false;
  char separator = '\n';
};

// The first request of what a client has sent, read as rigctld reads it: blanks and line ends
// between requests are passed over, a set's values may stand on the lines after it, and several
// requests may share a line ("ff" is two). A command this endpoint does not know takes the rest
// of its line with it.
struct ShareParse {
  ShareRequest request;
  // How many bytes of the input the request took; 0 while it is not yet whole (more of it may
  // still come, unless `ended`).
  size_t consumed = 0;
};
ShareParse NextShareRequest(std::string_view input, bool ended);

// What a client sends that needs no radio to be answered (and so is answered from the start).
bool NeedsRadio(const ShareRequest& request);

// What must be read from the radio before the request can be answered.
ReadingNeeds NeedsOf(const ShareRequest& request, const ShareSession& session);

struct ShareAnswer {
  std::string text;  // whole lines, the last ending in '\n'
  // Sent to the radio, in order, before the answer goes out.
  std::vector<Frame> frames;
  bool close = false;  // the client said goodbye
};

// Answers a request from the readings (those NeedsOf asked for are there).
ShareAnswer AnswerShareRequest(const ShareRequest& request, ShareSession& session,
                               const RigReadings& readings);

// Whether a loop of the program that tunes the radio lets these frames go out: only PTT off does.
bool TakenWhileTheProgramTunes(std::span<const Frame> frames);

// The longest request line a client may send; a longer one is not a request.
inline constexpr size_t kMaxShareLineBytes = 256;

}  // namespace pelmo
