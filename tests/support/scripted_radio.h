#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/clock.h"
#include "link/command_set.h"
#include "link/radio_link.h"
#include "link/serial_port.h"

namespace pelmo {

// A radio on the test bench. Plug it into a RadioLink with `Opener()`; it records every frame
// the program writes and answers the requests (0x10, 0xF7, 0xFA).
//
//   FakeClock clock;
//   ScriptedRadio radio(&clock);
//   RadioLink link(console, ComPorts{}, radio.Opener());
//   link.OpenLink("1");
//   radio.state().flags = {0, 0, 0, 0x10, 0x01};   // answers from a settable state ...
//   radio.QueueReply({1, 2, 3, 0x10, 0x00});        // ... or canned replies, used first
//   EXPECT_EQ(radio.FramesText(), (std::vector<std::string>{"00 00 00 00 FA"}));
//
// Time: the radio moves the test's FakeClock. A read that finds nothing to give advances the clock
// by its whole wait (so time-outs happen at once, without sleeping); a read that finds a byte due
// within its wait advances the clock to that byte. Without a clock time stands still and replies
// are there at once.
//
// Each recorded frame carries the number of exchanges that had ended when it was written (an
// exchange ends when the last byte of its reply has been read), and whether reply bytes were
// still unread at the time: a frame written inside an exchange has `reply_owed` set.
//
// The port objects handed out only forward to this radio, which must outlive them; closing the
// link destroys its port but leaves the radio and its record for the test to inspect.
class ScriptedRadio {
 public:
  using Record = std::array<uint8_t, 16>;

  struct SentFrame {
    Frame bytes{};
    int boundary = 0;         // exchanges ended before this frame was written
    bool reply_owed = false;  // reply bytes were still unread when it was written
    double time_s = 0;        // the fake clock's monotonic time at the write
  };

  // Fields of a 16-byte data record (VFO or memory channel), as the radio lays them out.
  struct RecordFields {
    int64_t freq_10hz = 0;        // bytes 2-4, most significant first
    uint8_t clarifier_state = 0;  // byte 5
    int offset_10hz = 0;          // bytes 6-7, negative as 65536 + offset
    uint8_t mode = 0;             // byte 8, 0 LSB .. 6 PKT
    uint8_t filter = 0;           // byte 9
    uint8_t byte1 = 0;            // above 128: an empty memory channel
    uint8_t skip = 0;             // byte 15, the memory skip mark
  };
  static Record MakeRecord(const RecordFields& fields);

  // What the default answers are made of.
  struct State {
    Record main_record = MakeRecord({.freq_10hz = 1'425'000, .mode = 1});  // 14.250.00 USB
    Record sub_record = MakeRecord({.freq_10hz = 705'000, .mode = 0});     // 7.050.00 LSB
    std::array<uint8_t, 5> flags = {0, 0, 0, 0x10, 0x00};                  // reply to 0xFA
    std::array<uint8_t, 5> meter = {0, 0, 0, 0, 0};                        // reply to 0xF7
    uint8_t channel = 0;  // reply to 0x10 with byte 4 = 1 (counted from 0)
    // Records of 0x10 with byte 4 = 4; a channel not listed answers `empty_memory`.
    std::map<int, Record> memories;
    Record empty_memory = MakeRecord({.byte1 = 0xFF});
  };

  // Answers one frame: the reply bytes, or nothing (no reply at all).
  using Responder = std::function<std::optional<std::vector<uint8_t>>(const Frame&)>;

  explicit ScriptedRadio(FakeClock* clock = nullptr);
  ~ScriptedRadio();
  ScriptedRadio(const ScriptedRadio&) = delete;
  ScriptedRadio& operator=(const ScriptedRadio&) = delete;

  // Connecting. Every name opens a port on this radio; the names are recorded in order.
  PortOpener Opener();
  std::unique_ptr<SerialPort> MakePort(const std::string& name = "scripted");
  const std::vector<std::string>& opened_names() const { return opened_names_; }
  int open_ports() const { return open_ports_; }
  // Opening fails with this error number (68 for an absent device) until cleared.
  void FailOpen(std::optional<int> error_number) { open_failure_ = error_number; }
  // Writes / reads fail with this error number (57 for a broken line) until cleared.
  void FailWrites(std::optional<int> error_number) { write_failure_ = error_number; }
  void FailReads(std::optional<int> error_number) { read_failure_ = error_number; }

  // Answers.
  State& state() { return state_; }
  // The reply of the default responder: from `state()`, nothing for frames without a reply.
  std::optional<std::vector<uint8_t>> DefaultReply(const Frame& frame) const;
  // Replaces the default responder (an empty function restores it).
  void SetResponder(Responder responder) { responder_ = std::move(responder); }
  // Canned replies, given in order to the next frames that ask for a reply, before the responder.
  void QueueReply(std::vector<uint8_t> reply) { canned_.push_back(std::move(reply)); }
  // The next `count` frames that ask for a reply get none.
  void DropReplies(int count = 1) { drop_count_ += count; }
  // No replies at all while set.
  void SetSilent(bool silent) { silent_ = silent; }
  // Each reply starts this long after its request has fully arrived.
  void SetReplyDelay(double seconds) { reply_delay_s_ = seconds; }
  // Bytes take 11 bit times at 4800 baud each way, as on the real line: a request arrives when
  // its last byte has crossed (behind everything written before it) and its reply comes byte by
  // byte. Off by default: requests arrive at once and replies are there whole.
  void SetLinePaced(bool paced) { paced_ = paced; }
  // At most this many bytes are handed out by one read (0: no limit).
  void SetChunkBytes(size_t n) { chunk_bytes_ = n; }
  // While held, reply bytes do not arrive (reads wait and the clock moves); ReleaseReplies lets
  // the held bytes arrive at once.
  void HoldReplies() { held_ = true; }
  void ReleaseReplies();
  // Called at the start of every read, for example to press a key while a reply is being read.
  void OnRead(std::function<void()> hook) { on_read_ = std::move(hook); }

  // The record.
  const std::vector<SentFrame>& frames() const { return frames_; }
  std::vector<Frame> FramesWithOpcode(uint8_t opcode) const;
  // Every frame as "00 50 42 01 0A", in order.
  std::vector<std::string> FramesText() const;
  void ClearFrames() { frames_.clear(); }
  // Bytes written that do not (yet) make a whole frame.
  size_t partial_bytes() const { return partial_.size(); }
  int exchanges_ended() const { return exchanges_ended_; }
  // Reply bytes on their way or waiting to be read.
  size_t pending_bytes() const { return pending_.size(); }
  int reads() const { return reads_; }

  // The port's side (used by the ports handed out).
  void Write(std::span<const uint8_t> bytes);
  size_t Read(std::span<uint8_t> buffer, int wait_ms);

 private:
  struct PendingByte {
    uint8_t value;
    double due_s;
    bool ends_reply;
  };
  class Port;

  double Now() const;
  void TakeFrame(const Frame& frame, double arrived_s);

  FakeClock* clock_;
  State state_;
  Responder responder_;
  std::deque<std::vector<uint8_t>> canned_;
  int drop_count_ = 0;
  bool silent_ = false;
  double reply_delay_s_ = 0;
  bool paced_ = false;
  size_t chunk_bytes_ = 0;
  bool held_ = false;
  std::function<void()> on_read_;
  std::optional<int> open_failure_;
  std::optional<int> write_failure_;
  std::optional<int> read_failure_;

  std::vector<std::string> opened_names_;
  int open_ports_ = 0;
  std::vector<SentFrame> frames_;
  std::vector<uint8_t> partial_;
  std::deque<PendingByte> pending_;
  double line_in_free_s_ = 0;   // when the last byte written has reached the radio
  double line_out_free_s_ = 0;  // when the last reply byte sent has reached the PC
  int exchanges_ended_ = 0;
  int reads_ = 0;
};

}  // namespace pelmo
