#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/console.h"
#include "link/command_set.h"
#include "link/link_trace.h"
#include "link/serial_port.h"

namespace pelmo {

// One line of the radio at 4800 baud, 8 data bits, no parity, 2 stop bits: 11 bit times a byte.
inline constexpr double kLineByteSeconds = 11.0 / 4800.0;
// A reply is late when it has not arrived this long after its last byte could have arrived.
inline constexpr double kReplyGraceSeconds = 0.5;
// After a late reply the line is drained until the bytes still missing have come or it has
// been quiet this long; only then is the request sent again.
inline constexpr double kDrainQuietSeconds = 0.3;

// What COM1 and COM2 are on a PC where nobody named them.
inline constexpr std::string_view kDefaultCom1 = "/dev/ttyS0";
inline constexpr std::string_view kDefaultCom2 = "/dev/ttyS1";

// Which port each COM number means on this PC (options --com1 / --com2).
struct ComPorts {
  std::string com1{kDefaultCom1};
  std::string com2{kDefaultCom2};
  SimPortOptions sim;
};

// The rows below the link error screen's check-list where the cause of the failure is written,
// and its width: the text starts in column 2 as the check-list does and ends in column 79.
inline constexpr int kLinkErrorCauseFirstRow = 20;
inline constexpr int kLinkErrorCauseLastRow = 25;
inline constexpr int kLinkErrorCauseColumn = 2;
inline constexpr size_t kLinkErrorCauseWidth = 78;

// Sees the frames on the line: one without a reply as it is written, a request together with its
// whole reply once the reply's last byte has been read. An exchange that fails is not seen.
using ExchangeObserver = std::function<void(const Frame& frame, std::span<const uint8_t> reply)>;

// Opens a port by name; the default opens real ports. Tests hand in their own.
using PortOpener = std::function<std::unique_ptr<SerialPort>(const std::string& name)>;

// The radio link: the one serial channel, the five-byte frame, replies read by length, the
// identification and the link error screen. It knows how many reply bytes are still owed, so
// the step-key frames go out only at exchange boundaries.
class RadioLink {
 public:
  RadioLink(Console& console, ComPorts ports, PortOpener opener = {});
  ~RadioLink();

  // Opens COM1 or COM2 from the first character of config_com_port. Any other character:
  // a Beep, no port is opened, and the link error screen follows (does not return). A port that
  // cannot be opened is DeviceError 68 of the radio line, its text naming the COM port and why.
  void OpenLink(const std::string& config_com_port);
  // Writes one frame: four parameter bytes, then the opcode. A frame that asks for a reply
  // (0x10, 0xF7, 0xFA; the command table says how long) opens an exchange that ends with the
  // reply's last byte; reply bytes still unread when the next frame is sent are read and dropped
  // first.
  void Send(const Frame& frame);
  // One whole exchange: writes the request and reads its whole reply, as long as the command
  // table says it is.
  std::vector<uint8_t> Exchange(const Frame& request) {
    Send(request);
    return ReadReply(ReplyLength(request));
  }
  // Reads exactly n reply bytes. While it waits it takes in the keys and serves what needs no
  // line (Console::ServeLineFree), but step keys pressed meanwhile go out only after the reply's
  // last byte. A reply that is late is never used: the line is drained, the request is sent once
  // more and these n bytes are taken from the same place in the new reply. Error 24 when that one
  // is late too.
  std::vector<uint8_t> ReadReply(int n);
  // Waits (taking in keys meanwhile) until the last byte written has left the line, so that a
  // pause after it really is a gap at the radio: frames without a reply otherwise queue up in the
  // port and reach the radio back to back, long after the program sent them.
  void WaitUntilSent();
  // Sends 0xFA and checks reply bytes 4 and 5 (0x10, 0x00).
  bool IdentifyRadio();
  // The COMM ERROR screen, then CloseLink and the program's end (throws ProgramEnd). `cause`, a
  // plain sentence on why the link failed, goes on the free rows below the check-list and, after
  // "pelmo: ", into the message printed below the final screen. Before the radio has identified
  // itself on a COM port that nobody named, while the other one was named, the cause also says
  // so: VOLK.CFG then most likely chooses the wrong port.
  [[noreturn]] void ShowLinkError(const std::string& cause = "");
  // Closes the channel; does nothing when it is closed and never reports a failure. A radio
  // that may still be transmitting is unkeyed first (as UnkeyAndCloseLink does). From here on no
  // step-key event is served, so no frame can follow.
  void CloseLink();
  // The way out of the program while the radio may be transmitting (a signal, a failure, quit
  // while transmitting): forgets any reply still owed without reading it, serves no step key and
  // takes in no key (the keyboard may not be read again), writes transmit off (00 00 00 00 0F)
  // straight to the port, then closes as CloseLink does. A failed write is traced and otherwise
  // let go, as the port is going anyway; never throws. With the port closed it is CloseLink.
  void UnkeyAndCloseLink();

  // Before the process stops (SIGTSTP), while nobody is there to unkey it: a radio that may be
  // transmitting is switched to receive at once, straight to the port, also inside an exchange (the
  // line carries both ways at a time; the reply owed still comes). A failed write is traced and let
  // go; never throws. The link stays open.
  void UnkeyBeforeStop();

  // Whether the radio is transmitting, as one fact for the whole program whoever keyed it: each
  // transmit frame written sets it (00 00 00 01 0F keyed, 00 00 00 00 0F unkeyed), whichever
  // loop or sharing program sent it, and so does each flags reply read (flag byte 1 says so).
  bool transmitting() const { return transmitting_; }
  // What every way out of the program asks: the radio transmits, or the last transmit frame
  // written keyed it. A flags reply that says "receive" may be noise on the line, and an
  // unneeded transmit off does no harm, so only a transmit off clears this.
  bool may_be_transmitting() const { return transmitting_ || keyed_by_frame_; }
  // While a loop tunes the radio (TuningLoop below), nobody but the loop itself may key it.
  bool keying_refused() const { return tuning_loops_ > 0; }

  bool is_open() const { return port_ != nullptr; }
  // The line is open and the radio on it has said it is an FT-1000 (IdentifyRadio).
  bool radio_identified() const { return is_open() && identified_; }
  int bytes_owed() const { return bytes_owed_; }
  // Writes every byte each way with a time stamp to this file (see LinkTrace). DeviceError 75
  // when the file cannot be written.
  void StartTrace(const std::string& path);
  // One observer at a time; an empty function removes it.
  void ObserveExchanges(ExchangeObserver observer) { observer_ = std::move(observer); }

 private:
  void EndExchange();
  // A reply has arrived in full: the line clock is brought back to now if it ran ahead.
  void LineClearedByReply();
  void TraceBytes(char direction, std::span<const uint8_t> bytes);
  // A frame written, with the command's name.
  void TraceFrame(const Frame& frame);
  // Reads until `reply` is full or the reply is late; returns how many bytes came.
  size_t ReadUntilDeadline(std::span<uint8_t> reply);
  // Reads and drops what a late reply still sends: until `missing` bytes have come or the line
  // has been quiet for kDrainQuietSeconds.
  void DrainLateReply(size_t missing);
  // Writes the request of this exchange again and drops the first `skip` bytes of its reply,
  // those the caller has already read from the late one.
  void AskAgain(size_t skip);
  void WriteFrame(const Frame& frame);
  // What a frame written or a reply read says of the transmitter.
  void NoteTransmitFrame(const Frame& frame);
  void NoteReplyBytes(std::span<const uint8_t> bytes);
  // 00 00 00 00 0F straight to the port, outside the exchanges; a failed write is traced.
  void WriteTransmitOff();
  friend class TuningLoop;
  [[noreturn]] void ThrowLate(size_t got, int n);
  // The hint on a COM port at its default while the other one was named, or nothing.
  std::string UnnamedPortHint() const;
  void WriteCause(const std::string& cause);

  Console& console_;
  ComPorts ports_;
  PortOpener opener_;
  std::unique_ptr<SerialPort> port_;
  int bytes_owed_ = 0;
  // When the last byte written will have left the far end of the line (monotonic seconds); never
  // later than the moment the last complete reply arrived, for what follows it.
  double line_free_at_s_ = 0;
  // When the reply owed must have arrived in full.
  double reply_deadline_s_ = 0;
  // The request of the exchange in progress, its reply's length, and whether it has been sent
  // a second time already.
  Frame request_{};
  int reply_length_ = 0;
  bool asked_again_ = false;
  // A reply was late: bytes of it may still come after the exchange, and are no reply's.
  bool stale_bytes_possible_ = false;
  bool showing_link_error_ = false;
  // The COM port OpenLink chose ('1' or '2'; 0 before), and whether the radio on it identified
  // itself.
  char chosen_com_ = 0;
  bool identified_ = false;
  bool transmitting_ = false;
  bool keyed_by_frame_ = false;
  int tuning_loops_ = 0;
  LinkTrace trace_;
  ExchangeObserver observer_;
  // The reply of the exchange in progress as read so far, kept only for the observer.
  std::vector<uint8_t> observed_reply_;
};

// Lives while a loop of the program tunes the radio step after step (a scan, programming the
// memories): a transmitting radio must not be tuned, so nobody else (a sharing program) may key it
// meanwhile, and the loop unkeys before each tuning frame.
class TuningLoop {
 public:
  explicit TuningLoop(RadioLink& link) : link_(link) { ++link_.tuning_loops_; }
  ~TuningLoop() { --link_.tuning_loops_; }
  TuningLoop(const TuningLoop&) = delete;
  TuningLoop& operator=(const TuningLoop&) = delete;

 private:
  RadioLink& link_;
};

}  // namespace pelmo
