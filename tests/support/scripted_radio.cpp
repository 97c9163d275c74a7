/*
 * Plays a radio behind a serial port. Written bytes collect into five-byte frames; each frame is
 * recorded, and its reply, if it gets one, is queued as single bytes with due times. Read hands
 * out the bytes that are due and moves the fake clock when it has to wait. Ports keep nothing but
 * a name and a reference, so ports opened one after another share the same queue, record and line
 * timing.
 */
#include "tests/support/scripted_radio.h"

#include <algorithm>

#include "device/device_error.h"

namespace pelmo {
namespace {

// Times on the fake clock are sums of doubles; a byte due within this much is there.
constexpr double kTimeSlackSeconds = 1e-9;

}  // namespace

class ScriptedRadio::Port : public SerialPort {
 public:
  Port(ScriptedRadio& radio, std::string name) : radio_(radio), name_(std::move(name)) {
    ++radio_.open_ports_;
  }
  ~Port() override { --radio_.open_ports_; }
  void Write(std::span<const uint8_t> bytes) override { radio_.Write(bytes); }
  size_t Read(std::span<uint8_t> buffer, int wait_ms) override {
    return radio_.Read(buffer, wait_ms);
  }
  std::string Describe() const override { return name_; }

 private:
  ScriptedRadio& radio_;
  std::string name_;
};

ScriptedRadio::ScriptedRadio(FakeClock* clock) : clock_(clock) {}

ScriptedRadio::~ScriptedRadio() = default;

ScriptedRadio::Record ScriptedRadio::MakeRecord(const RecordFields& fields) {
  Record record{};
  record[0] = fields.byte1;
  record[1] = static_cast<uint8_t>(fields.freq_10hz >> 16);
  record[2] = static_cast<uint8_t>(fields.freq_10hz >> 8);
  record[3] = static_cast<uint8_t>(fields.freq_10hz);
  record[4] = fields.clarifier_state;
  // Two's complement in 16 bits: -250 becomes 65286, which is 0xFF06, stored as 0xFF and then
  // 0x06.
  const int offset = fields.offset_10hz < 0 ? 65536 + fields.offset_10hz : fields.offset_10hz;
  record[5] = static_cast<uint8_t>(offset >> 8);
  record[6] = static_cast<uint8_t>(offset);
  record[7] = fields.mode;
  record[8] = fields.filter;
  record[14] = fields.skip;
  return record;
}

PortOpener ScriptedRadio::Opener() {
  return [this](const std::string& name) -> std::unique_ptr<SerialPort> {
    // Checked at each call, so FailOpen also affects openers already handed out; a refused name is
    // not recorded.
    if (open_failure_) throw DeviceError(*open_failure_, name + ": cannot open the port");
    return MakePort(name);
  };
}

std::unique_ptr<SerialPort> ScriptedRadio::MakePort(const std::string& name) {
  opened_names_.push_back(name);
  return std::make_unique<Port>(*this, name);
}

std::optional<std::vector<uint8_t>> ScriptedRadio::DefaultReply(const Frame& frame) const {
  const auto bytes = [](auto&&... parts) {
    std::vector<uint8_t> out;
    (out.insert(out.end(), parts.begin(), parts.end()), ...);
    return out;
  };
  switch (frame[4]) {
    case opcode::kReadFlags:
      return bytes(state_.flags);
    case opcode::kReadMeter:
      return bytes(state_.meter);
    case opcode::kStatusUpdate:
      switch (frame[3]) {
        case kStatusMemoryChannel:
          return std::vector<uint8_t>{state_.channel};
        case kStatusMainVfo:
          return bytes(state_.main_record);
        case kStatusBothVfos:
          return bytes(state_.main_record, state_.sub_record);
        case kStatusChannelRecord: {
          const auto found = state_.memories.find(frame[0]);
          return bytes(found == state_.memories.end() ? state_.empty_memory : found->second);
        }
        default:
          return std::nullopt;
      }
    default:
      return std::nullopt;
  }
}

void ScriptedRadio::ReleaseReplies() { held_ = false; }

std::vector<Frame> ScriptedRadio::FramesWithOpcode(uint8_t op) const {
  std::vector<Frame> out;
  for (const auto& f : frames_) {
    if (f.bytes[4] == op) out.push_back(f.bytes);
  }
  return out;
}

std::vector<std::string> ScriptedRadio::FramesText() const {
  std::vector<std::string> out;
  out.reserve(frames_.size());
  for (const auto& f : frames_) out.push_back(FrameText(f.bytes));
  return out;
}

double ScriptedRadio::Now() const { return clock_ ? clock_->MonotonicSeconds() : 0.0; }

void ScriptedRadio::Write(std::span<const uint8_t> bytes) {
  if (write_failure_) throw DeviceError(*write_failure_, "scripted radio: write failed");
  const double now_s = Now();
  for (const uint8_t b : bytes) {
    // Paced bytes queue behind earlier ones: five written at 0 on an idle line have arrived after
    // five byte times. Unpaced ones arrive at the time of the write.
    const double arrived_s =
        paced_ ? (line_in_free_s_ = std::max(now_s, line_in_free_s_) + kLineByteSeconds) : now_s;
    partial_.push_back(b);
    if (partial_.size() < Frame{}.size()) continue;
    Frame frame{};
    std::copy(partial_.begin(), partial_.end(), frame.begin());
    partial_.clear();
    // Recorded before TakeFrame queues this frame's own reply; otherwise that reply would set
    // reply_owed on the frame that asked for it.
    frames_.push_back({frame, exchanges_ended_, !pending_.empty(), now_s});
    TakeFrame(frame, arrived_s);
  }
}

void ScriptedRadio::TakeFrame(const Frame& frame, double arrived_s) {
  const bool wants_reply = ReplyLength(frame) > 0;
  // A request refused here leaves the canned replies for later ones, and silence does not use up
  // the drop count.
  if (wants_reply && (silent_ || drop_count_ > 0)) {
    if (!silent_) --drop_count_;
    return;
  }
  std::optional<std::vector<uint8_t>> reply;
  if (wants_reply && !canned_.empty()) {
    reply = std::move(canned_.front());
    canned_.pop_front();
  } else {
    reply = responder_ ? responder_(frame) : DefaultReply(frame);
  }
  if (!reply || reply->empty()) return;
  const double start_s = arrived_s + reply_delay_s_;
  for (size_t i = 0; i < reply->size(); ++i) {
    // A paced byte starts once the delay has passed and the line is free, whichever is later. With
    // no delay, a request that arrived at five byte times has its first reply byte due at six.
    const double due_s =
        paced_ ? (line_out_free_s_ = std::max(start_s, line_out_free_s_) + kLineByteSeconds)
               : start_s;
    pending_.push_back({(*reply)[i], due_s, i + 1 == reply->size()});
  }
}

size_t ScriptedRadio::Read(std::span<uint8_t> buffer, int wait_ms) {
  ++reads_;
  // Runs first, so the hook can set a read failure or release held replies for this same read.
  if (on_read_) on_read_();
  if (read_failure_) throw DeviceError(*read_failure_, "scripted radio: read failed");
  if (buffer.empty()) return 0;
  const double now_s = Now();
  // Looks at the front byte alone, since replies leave in the order they were queued. Held replies
  // are never due; without a clock, the others are due whatever their time.
  const auto due_by = [&](double t_s) {
    return !held_ && !pending_.empty() && (!clock_ || pending_.front().due_s <= t_s);
  };
  if (!due_by(now_s + kTimeSlackSeconds)) {
    // Nothing there yet: the wait passes, or ends early when a byte arrives within it.
    const double wait_s = std::max(wait_ms, 0) / 1000.0;
    const bool due_in_wait = due_by(now_s + wait_s);
    // With a byte due in 20 ms and a wait of 100 ms, the clock moves 20 ms; with none due it moves
    // the full 100 ms and the read returns 0.
    const double advance_s = due_in_wait ? pending_.front().due_s - now_s : wait_s;
    if (clock_ && advance_s > 0) clock_->Advance(advance_s);
    if (!due_in_wait) return 0;
  }
  // Taken again because the clock may have moved; judged by the old time, the byte just waited for
  // would not count as due.
  const double then_s = Now() + kTimeSlackSeconds;
  const size_t limit = chunk_bytes_ > 0 ? std::min(buffer.size(), chunk_bytes_) : buffer.size();
  size_t n = 0;
  while (n < limit && due_by(then_s)) {
    buffer[n++] = pending_.front().value;
    if (pending_.front().ends_reply) ++exchanges_ended_;
    pending_.pop_front();
  }
  return n;
}

}  // namespace pelmo
