#include "share/share_radio.h"

#include <algorithm>

#include "link/status_decoding.h"

namespace pelmo {

namespace {

constexpr size_t kFlagsReplyBytes = 5;
constexpr size_t kMeterReplyBytes = 5;
constexpr size_t kBothVfosReplyBytes = 2 * kRecordBytes;

VfoReading ReadingOf(std::span<const uint8_t> record) {
  constexpr size_t kClarifierIndex = 4;
  constexpr size_t kModeIndex = 7;
  constexpr size_t kFilterIndex = 8;
  const DecodedRecord decoded = DecodeRecord(record, StripForm::kMain);
  return {decoded.freq_10hz, record[kModeIndex], record[kFilterIndex], record[kClarifierIndex],
          decoded.offset_10hz};
}

bool Lately(double at_s, double now_s) { return now_s - at_s < kShareFreshSeconds; }

}  // namespace

ShareRadio::ShareRadio(Station& station) : station_(station) {
  station_.link.ObserveExchanges(
      [this](const Frame& frame, std::span<const uint8_t> reply) { Observe(frame, reply); });
  station_.console.SetBoundaryService([this] { ServeEndpoints(SharePass::kBoundary); });
  station_.console.SetLineFreeService([this] { ServeEndpoints(SharePass::kLineFree); });
}

ShareRadio::~ShareRadio() {
  station_.console.SetLineFreeService({});
  station_.console.SetBoundaryService({});
  station_.link.ObserveExchanges({});
}

int ShareRadio::AddEndpoint(std::function<void(SharePass)> serve) {
  endpoints_.emplace_back(next_endpoint_, std::move(serve));
  return next_endpoint_++;
}

void ShareRadio::RemoveEndpoint(int endpoint) {
  std::erase_if(endpoints_, [endpoint](const auto& entry) { return entry.first == endpoint; });
}

void ShareRadio::ServeEndpoints(SharePass pass) {
  // The link a boundary pass uses (its sets, its own readings) serves the line-free pass while
  // it waits: a pass already running is left to finish.
  if (serving_) return;
  serving_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{serving_};
  if (pass == SharePass::kBoundary) UnkeyForDeparted();
  const auto endpoints = endpoints_;
  for (const auto& [id, serve] : endpoints) serve(pass);
}

void ShareRadio::Departed(ShareClient client, SharePass pass) {
  if (keyed_by_ != client) return;
  // Nobody is left to unkey a carrier this client started (a digital-mode program that died
  // mid-transmission): it goes off at this boundary, or the next. Until then the flags read
  // while it was on answer no other client, who would be told the radio transmits.
  flags_.value.reset();
  unkey_owed_for_ = client;
  if (pass == SharePass::kBoundary) UnkeyForDeparted();
}

void ShareRadio::UnkeyForDeparted() {
  const std::optional<ShareClient> client = std::exchange(unkey_owed_for_, std::nullopt);
  // Once somebody else has keyed or unkeyed the radio since, the transmitter is theirs.
  if (client && keyed_by_ == client && station_.link.is_open()) {
    SendFor(std::nullopt, Transmit(false));
  }
}

void ShareRadio::Observe(const Frame& frame, std::span<const uint8_t> reply) {
  const uint8_t opcode = frame[4];
  const uint8_t kind = frame[3];
  if (opcode == opcode::kTransmit) {
    keyed_by_ = kind != 0 ? sending_for_ : std::nullopt;
  }
  if (ReplyLength(frame) == 0) {
    // Any command may have changed what the radio shows. A client's set must never be followed
    // by its old value read back; the program's own frames (a step, a channel programmed) only
    // make the readings old until its next poll.
    if (own_frames_) {
      Forget();
    } else {
      Supersede();
    }
    return;
  }
  if (opcode == opcode::kStatusUpdate && kind == kStatusMainVfo && reply.size() == kRecordBytes) {
    Note(main_, ReadingOf(reply));
  } else if (opcode == opcode::kStatusUpdate && kind == kStatusBothVfos &&
             reply.size() == kBothVfosReplyBytes) {
    Note(main_, ReadingOf(reply.first(kRecordBytes)));
    Note(sub_, ReadingOf(reply.subspan(kRecordBytes)));
  } else if (opcode == opcode::kReadFlags && reply.size() == kFlagsReplyBytes) {
    Note(flags_, FlagsReading{reply[0], reply[1], reply[2]});
  } else if (opcode == opcode::kReadMeter && reply.size() == kMeterReplyBytes) {
    Note(meter_, reply[0]);
  }
}

template <typename Value>
void ShareRadio::Note(Cached<Value>& cached, const Value& value) {
  const double now_s = Now();
  cached.value = value;
  cached.superseded = false;
  cached.read_at_s = now_s;
  if (!own_frames_) cached.polled_at_s = now_s;
}

void ShareRadio::Forget() {
  main_.value.reset();
  sub_.value.reset();
  flags_.value.reset();
  meter_.value.reset();
}

void ShareRadio::Supersede() {
  main_.superseded = true;
  sub_.superseded = true;
  flags_.superseded = true;
  meter_.superseded = true;
}

bool ShareRadio::Fresh(const ReadingNeeds& needs, double now_s) const {
  const auto fresh = [now_s](const auto& cached) {
    return cached.value && !cached.superseded && Lately(cached.read_at_s, now_s);
  };
  return (!needs.main || fresh(main_)) && (!needs.sub || fresh(sub_)) &&
         (!needs.flags || fresh(flags_)) && (!needs.meter || fresh(meter_));
}

bool ShareRadio::Held(const ReadingNeeds& needs) const {
  return (!needs.main || main_.value) && (!needs.sub || sub_.value) &&
         (!needs.flags || flags_.value) && (!needs.meter || meter_.value);
}

bool ShareRadio::HeldAnswersAtOnce(const ReadingNeeds& needs, double now_s) const {
  // What the program's own frames have changed since it was read is still what the last poll
  // read: the line is the program's until its next poll, which brings the new value.
  const auto at_once = [now_s](const auto& cached) {
    return cached.value && (cached.superseded || Lately(cached.read_at_s, now_s));
  };
  return (!needs.main || at_once(main_)) && (!needs.sub || at_once(sub_)) &&
         (!needs.flags || at_once(flags_)) && (!needs.meter || at_once(meter_));
}

bool ShareRadio::HeldAnswers(const ReadingNeeds& needs, std::optional<double>& waiting_since_s,
                             double now_s) const {
  // What a client's set has changed is not held at all: its next get waits for the poll after it.
  if (!needs.any() || HeldAnswersAtOnce(needs, now_s)) return true;
  if (!waiting_since_s) waiting_since_s = now_s;
  // An old reading nothing has changed since is left a moment to a boundary, which may ask the
  // radio afresh; where none comes in time (the line is busy for long) it is still the best
  // there is.
  return Held(needs) && now_s - *waiting_since_s >= kShareHeldAnswerSeconds;
}

bool ShareRadio::PolledLately(const ReadingNeeds& needs, double now_s) const {
  return (!needs.main || Lately(main_.polled_at_s, now_s)) &&
         (!needs.sub || Lately(sub_.polled_at_s, now_s)) &&
         (!needs.flags || Lately(flags_.polled_at_s, now_s)) &&
         (!needs.meter || Lately(meter_.polled_at_s, now_s));
}

void ShareRadio::ReadRadio(const ReadingNeeds& needs) {
  own_frames_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{own_frames_};
  RadioLink& link = station_.link;
  if (needs.main || needs.sub) {
    link.Send(StatusRequest(kStatusBothVfos));
    link.ReadReply(static_cast<int>(kBothVfosReplyBytes));
  }
  if (needs.flags) {
    link.Send(ReadFlags());
    link.ReadReply(static_cast<int>(kFlagsReplyBytes));
  }
  if (needs.meter) {
    link.Send(ReadMeter());
    link.ReadReply(static_cast<int>(kMeterReplyBytes));
  }
}

void ShareRadio::SendFor(std::optional<ShareClient> client, const Frame& frame) {
  sending_for_ = client;
  own_frames_ = true;
  struct Reset {
    std::optional<ShareClient>& sending_for;
    bool& own_frames;
    ~Reset() {
      sending_for.reset();
      own_frames = false;
    }
  } reset{sending_for_, own_frames_};
  station_.link.Send(frame);
}

RigReadings ShareRadio::Readings() const {
  return {main_.value,
          sub_.value,
          flags_.value,
          meter_.value,
          station_.link.keying_refused(),
          station_.link.radio_identified()};
}

}  // namespace pelmo
