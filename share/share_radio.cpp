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

template <typename Value>
bool FreshEnough(const std::optional<Value>& value, double read_at_s, double now_s) {
  return value && now_s - read_at_s < kShareFreshSeconds;
}

}  // namespace

ShareRadio::ShareRadio(Station& station) : station_(station) {
  station_.link.ObserveExchanges(
      [this](const Frame& frame, std::span<const uint8_t> reply) { Observe(frame, reply); });
  station_.console.SetBoundaryService([this] { ServeEndpoints(); });
}

ShareRadio::~ShareRadio() {
  station_.console.SetBoundaryService({});
  station_.link.ObserveExchanges({});
}

int ShareRadio::AddEndpoint(std::function<void()> serve) {
  endpoints_.emplace_back(next_endpoint_, std::move(serve));
  return next_endpoint_++;
}

void ShareRadio::RemoveEndpoint(int endpoint) {
  std::erase_if(endpoints_, [endpoint](const auto& entry) { return entry.first == endpoint; });
}

void ShareRadio::ServeEndpoints() {
  // An endpoint's service may send frames and so come back here only through the link's
  // observer, never through this list: a copy keeps it steady all the same.
  const auto endpoints = endpoints_;
  for (const auto& [id, serve] : endpoints) serve();
}

void ShareRadio::Departed(ShareClient client) {
  // Nobody is left to unkey a carrier this client started (a digital-mode program that died
  // mid-transmission): it goes off here, at this boundary.
  if (keyed_by_ == client && station_.link.is_open()) SendFor(std::nullopt, Transmit(false));
}

void ShareRadio::Observe(const Frame& frame, std::span<const uint8_t> reply) {
  const uint8_t opcode = frame[4];
  const uint8_t kind = frame[3];
  if (opcode == opcode::kTransmit) {
    keyed_by_ = kind != 0 ? sending_for_ : std::nullopt;
  }
  if (ReplyLength(frame) == 0) {
    // Any command may have changed what the radio shows: what was read is no longer known.
    main_.value.reset();
    sub_.value.reset();
    flags_.value.reset();
    meter_.value.reset();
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
  cached.read_at_s = now_s;
  if (!own_exchange_) cached.polled_at_s = now_s;
}

bool ShareRadio::Fresh(const ReadingNeeds& needs, double now_s) const {
  return (!needs.main || FreshEnough(main_.value, main_.read_at_s, now_s)) &&
         (!needs.sub || FreshEnough(sub_.value, sub_.read_at_s, now_s)) &&
         (!needs.flags || FreshEnough(flags_.value, flags_.read_at_s, now_s)) &&
         (!needs.meter || FreshEnough(meter_.value, meter_.read_at_s, now_s));
}

bool ShareRadio::PolledLately(const ReadingNeeds& needs, double now_s) const {
  const auto lately = [now_s](double at_s) { return now_s - at_s < kShareFreshSeconds; };
  return (!needs.main || lately(main_.polled_at_s)) && (!needs.sub || lately(sub_.polled_at_s)) &&
         (!needs.flags || lately(flags_.polled_at_s)) &&
         (!needs.meter || lately(meter_.polled_at_s));
}

void ShareRadio::ReadRadio(const ReadingNeeds& needs) {
  own_exchange_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{own_exchange_};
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
  struct Reset {
    std::optional<ShareClient>& sending_for;
    ~Reset() { sending_for.reset(); }
  } reset{sending_for_};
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
