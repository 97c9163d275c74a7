/*
 * Puts a RadioModel behind a serial line with timing and faults. Receive gives each incoming byte
 * an arrival time and collects five into a frame; OnFrame has the model carry it out, applies any
 * fault to the reply and queues its bytes with their own arrival times. Transmit hands out the
 * queued bytes whose time has come, and NextByteTime tells the caller how long to wait. Nothing
 * here reads a clock: the caller passes in the time, which must not run backwards.
 */
#include "sim/simulated_radio.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <limits>

#include "sim/radio_model.h"

namespace pelmo::sim {
namespace {

struct TimedByte {
  double time_s;
  uint8_t value;
};

// The splitmix64 step: equal inputs give equal outputs and neighbouring inputs give unrelated
// ones, so the noise of a garbage reply repeats from run to run with the same seed.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::string HexBytes(std::span<const uint8_t> bytes) {
  std::string text;
  // Room for a space, two hex digits and the terminating zero.
  char cell[4];
  for (const uint8_t b : bytes) {
    std::snprintf(cell, sizeof cell, "%s%02X", text.empty() ? "" : " ", b);
    text += cell;
  }
  return text;
}

}  // namespace

struct SimulatedRadio::Impl {
  // The model reads the seed from the options member, as opts has been moved from by then. That
  // relies on options being declared before model.
  explicit Impl(SimOptions opts) : options(std::move(opts)), model(options.seed) {
    // SetIdentity sets both bytes at once, so when just one is overridden the other is given the
    // model's own default.
    if (options.faults.flags_byte4 || options.faults.flags_byte5) {
      model.SetIdentity(options.faults.flags_byte4.value_or(0x10),
                        options.faults.flags_byte5.value_or(0x00));
    }
    if (!options.frame_log_path.empty()) frame_log.open(options.frame_log_path, std::ios::app);
  }

  void OnFrame(double complete_s);
  void Log(double time_s, std::string_view note, std::span<const uint8_t> reply);
  void LogDropped(double time_s);

  SimOptions options;
  RadioModel model;
  Frame frame{};
  size_t frame_fill = 0;
  double frame_start_s = 0;  // when the first byte of the frame being filled arrived
  // When the line in each direction has finished its last byte.
  double in_free_s = -std::numeric_limits<double>::infinity();
  // Minus infinity means the line has been idle so far, so the first reply is not held back
  // whatever time scale the caller uses.
  double out_free_s = -std::numeric_limits<double>::infinity();
  // Kept in order of arrival time, since a reply never starts before out_free_s. Transmit and
  // NextByteTime depend on this and look no further than the front.
  std::deque<TimedByte> outgoing;
  // Counts requests that have an answer, including those whose answer a fault then suppresses.
  int exchanges = 0;
  std::ofstream frame_log;
  std::optional<double> fault_started_s;
  int fault_replies_hit = 0;

  // The fourth byte narrows an opcode trigger and has no effect without one.
  bool Triggers(const Frame& f) const {
    const FaultTrigger& t = options.faults.trigger;
    return t.opcode && f[4] == *t.opcode && (!t.byte4 || f[3] == *t.byte4);
  }
  void StartFault(double now_s, std::string_view why) {
    // A fault starts once; later triggers keep the first start time and add no second note.
    if (options.faults.kind == FaultKind::kNone || fault_started_s) return;
    fault_started_s = now_s;
    if (!frame_log.is_open()) return;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.6f", now_s);
    // A note, not a frame: readers of the log pass over lines that start with "#".
    frame_log << "# " << stamp << "  fault starts (" << why << ")\n" << std::flush;
  }
  // Whether the started fault hits this reply; counts it.
  bool HitsReply() {
    if (!fault_started_s) return false;
    // A negative limit means the fault hits without end.
    const int limit = options.faults.replies;
    if (limit >= 0 && fault_replies_hit >= limit) return false;
    ++fault_replies_hit;
    return true;
  }
};

// Prints the frame member, so it has to run before Receive stores the next byte. Each line is
// flushed, so the log can be read while the simulator runs.
void SimulatedRadio::Impl::Log(double time_s, std::string_view note,
                               std::span<const uint8_t> reply) {
  if (!frame_log.is_open()) return;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%.6f", time_s);
  frame_log << stamp << "  " << HexBytes(frame);
  if (!reply.empty()) frame_log << "  -> " << HexBytes(reply);
  if (!note.empty()) frame_log << "  (" << note << ")";
  frame_log << '\n' << std::flush;
}

void SimulatedRadio::Impl::LogDropped(double time_s) {
  if (!frame_log.is_open()) return;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%.6f", time_s);
  // Just the first frame_fill bytes belong to the dropped frame; those behind them are left over
  // from an earlier one. Hence Receive calls this before it resets the count.
  frame_log << stamp << "  " << HexBytes(std::span(frame).first(frame_fill))
            << "  (part of a frame, dropped)\n"
            << std::flush;
}

void SimulatedRadio::Impl::OnFrame(double complete_s) {
  const Faults& faults = options.faults;
  // Both triggers are tested before the reply is handled, so the very frame that starts a fault
  // can be the first one hit.
  if (faults.trigger.after_s && complete_s >= *faults.trigger.after_s)
    StartFault(complete_s, "time");
  if (Triggers(frame)) StartFault(complete_s, "opcode");
  // The model acts before any fault is applied: a request whose reply is lost has still been
  // carried out.
  std::vector<uint8_t> reply = model.HandleFrame(frame, complete_s);
  if (reply.empty()) {
    Log(complete_s, "", reply);
    return;
  }
  const int exchange = exchanges++;
  const FaultKind hit = HitsReply() ? faults.kind : FaultKind::kNone;
  // silent_after needs the test for a negative value, because every exchange number is above -1.
  // The equality tests on the other settings need none, as -1 never equals a count from 0.
  if (hit == FaultKind::kSilent || hit == FaultKind::kHangUp ||
      (faults.silent_after >= 0 && exchange >= faults.silent_after)) {
    Log(complete_s, "silent", {});
    return;
  }
  if (exchange == faults.drop_reply_after) {
    Log(complete_s, "reply dropped", {});
    return;
  }
  std::string_view note;
  // Shortening comes before the noise, and both can hit one reply; the log then says garbage.
  if (exchange == faults.short_reply_after || hit == FaultKind::kShort) {
    reply.pop_back();
    note = "short reply";
  }
  if (exchange == faults.garbage_reply_after || hit == FaultKind::kGarbage) {
    for (size_t i = 0; i < reply.size(); ++i) {
      // Multiplying by 4096 keeps the inputs of different exchanges apart, as replies are far
      // shorter than that: byte 2 of exchange 3 uses 12290.
      const auto noise = static_cast<uint8_t>(
          Mix(Mix(options.seed) ^ (static_cast<uint64_t>(exchange) * 4096 + i)));
      // Noise that happened to equal the true byte would hide the fault.
      reply[i] = noise == reply[i] ? static_cast<uint8_t>(noise ^ 0x55) : noise;
    }
    note = "garbage";
  }
  // With a kLate fault the delay applies just to the replies it hits; with any other kind, or
  // none, late_reply_s delays every reply.
  const bool late = faults.kind == FaultKind::kLate ? hit == FaultKind::kLate : true;
  if (hit == FaultKind::kLate) note = "late";
  Log(complete_s, note, reply);

  const double late_s = late ? faults.late_reply_s : 0;
  // A reply waits until the previous one has left the line, even if its own turnaround is already
  // over.
  const double start_s = std::max(complete_s + options.turnaround_s + late_s, out_free_s);
  for (size_t i = 0; i < reply.size(); ++i) {
    // Each byte's deadline is counted from the start of the reply, so rounding never adds up.
    const double arrive_s =
        options.paced ? start_s + static_cast<double>(i + 1) * kByteSeconds : start_s;
    outgoing.push_back({arrive_s, reply[i]});
  }
  // A one-byte reply cut short leaves nothing on the line.
  if (!reply.empty()) out_free_s = outgoing.back().time_s;
}

SimulatedRadio::SimulatedRadio(SimOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

// Defined here because unique_ptr can destroy Impl only where that type is complete.
SimulatedRadio::~SimulatedRadio() = default;

void SimulatedRadio::Receive(std::span<const uint8_t> bytes, double now_s) {
  Impl& s = *impl_;
  // A write is taken up by the line where the previous one ended; from there every byte has
  // its own deadline, counted from the start of the write.
  const double start_s = s.options.paced ? std::max(now_s, s.in_free_s) : now_s;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const double arrive_s =
        s.options.paced ? start_s + static_cast<double>(i + 1) * kByteSeconds : now_s;
    s.in_free_s = arrive_s;
    // Measured from the frame's first byte, not from the previous one. With a limit of about 61.5
    // ms, a frame begun at 1.000 s is dropped when its next byte arrives at 1.070 s.
    if (s.frame_fill > 0 && arrive_s - s.frame_start_s > kPartialFrameSeconds) {
      s.LogDropped(arrive_s);
      s.frame_fill = 0;
    }
    if (s.frame_fill == 0) s.frame_start_s = arrive_s;
    s.frame[s.frame_fill++] = bytes[i];
    if (s.frame_fill == kFrameBytes) {
      // Resetting the count leaves the bytes in place, so OnFrame still finds the whole frame.
      s.frame_fill = 0;
      s.OnFrame(arrive_s);
    }
  }
}

size_t SimulatedRadio::Transmit(std::span<uint8_t> out, double now_s) {
  Impl& s = *impl_;
  size_t count = 0;
  // Stops at the first byte still to come or when out is full; what remains stays queued for the
  // next call.
  while (count < out.size() && !s.outgoing.empty() && s.outgoing.front().time_s <= now_s) {
    out[count++] = s.outgoing.front().value;
    s.outgoing.pop_front();
  }
  return count;
}

std::optional<double> SimulatedRadio::NextByteTime() const {
  if (impl_->outgoing.empty()) return std::nullopt;
  return impl_->outgoing.front().time_s;
}

RadioModel& SimulatedRadio::model() { return impl_->model; }

void SimulatedRadio::ArmFault(double now_s) { impl_->StartFault(now_s, "armed"); }

bool SimulatedRadio::FaultStarted(double now_s) {
  Impl& s = *impl_;
  // OnFrame looks at the time only when a frame completes. Polling this starts a timed fault on a
  // silent line as well.
  if (const auto due_s = FaultDueTime(); due_s && now_s >= *due_s) s.StartFault(now_s, "time");
  return s.fault_started_s.has_value();
}

// Gives nothing once the fault has started, when there is no fault, or when its trigger has no
// time.
std::optional<double> SimulatedRadio::FaultDueTime() const {
  const Impl& s = *impl_;
  if (s.options.faults.kind == FaultKind::kNone || s.fault_started_s) return std::nullopt;
  return s.options.faults.trigger.after_s;
}

void SimulatedRadio::ResetFrame() {
  impl_->frame_fill = 0;
  impl_->outgoing.clear();
  // The discarded bytes no longer occupy the line, so the new client's first reply must not wait
  // for them. The model's state, the exchange count and a started fault carry on.
  impl_->out_free_s = -std::numeric_limits<double>::infinity();
}

}  // namespace pelmo::sim
