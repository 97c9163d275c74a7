#include "share/share_server.h"

#include <algorithm>
#include <string>
#include <vector>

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

ShareServer::ShareServer(Station& station, uint16_t port, std::string_view address)
    : station_(station), socket_(address, port, kMaxShareLineBytes) {
  station_.link.ObserveExchanges(
      [this](const Frame& frame, std::span<const uint8_t> reply) { Observe(frame, reply); });
  station_.console.SetBoundaryService([this] { Serve(); });
}

ShareServer::~ShareServer() {
  station_.console.SetBoundaryService({});
  station_.link.ObserveExchanges({});
}

void ShareServer::Serve() {
  socket_.Pump();
  ForgetDeparted();
  for (const int client : socket_.clients()) ServeClient(client);
}

void ShareServer::ForgetDeparted() {
  const std::vector<int> clients = socket_.clients();
  for (auto it = states_.begin(); it != states_.end();) {
    const int client = it->first;
    if (std::find(clients.begin(), clients.end(), client) != clients.end()) {
      ++it;
      continue;
    }
    it = states_.erase(it);
    // Nobody is left to unkey a carrier this client started (a digital-mode program that died
    // mid-transmission): it goes off here, at this boundary.
    if (keyed_by_ == client && station_.link.is_open()) SendFor(std::nullopt, Transmit(false));
  }
}

void ShareServer::ServeClient(int client) {
  ClientState& state = states_[client];
  for (int served = 0; served < kShareRequestsPerTurn; ++served) {
    const ShareParse parse = NextShareRequest(socket_.Input(client), socket_.InputEnded(client));
    if (parse.consumed == 0) {
      // All that came is answered; a client that sends no more is closed.
      if (socket_.InputEnded(client)) socket_.Close(client);
      return;
    }
    const ShareRequest& request = parse.request;
    if (request.command == ShareCommand::kNone) {
      socket_.Consume(client, parse.consumed);
      continue;
    }
    RigReadings readings = Readings();
    const ReadingNeeds needs =
        readings.radio_ready ? NeedsOf(request, state.session) : ReadingNeeds{};
    const double now_s = station_.console.MonotonicSeconds();
    bool used_line = false;
    if (needs.any() && !Fresh(needs, now_s)) {
      if (!state.waiting_since_s) state.waiting_since_s = now_s;
      // While a loop of the program polls the radio, its next poll brings what is needed
      // without a byte more on the line; where none has polled lately (a menu that waits for
      // a key), or the poll is long in coming, the radio is asked here, at this boundary.
      if (PolledLately(needs, now_s) && now_s - *state.waiting_since_s < kShareFreshSeconds) {
        return;
      }
      ReadRadio(needs);
      readings = Readings();
      used_line = true;
    }
    state.waiting_since_s.reset();
    const ShareAnswer answer = AnswerShareRequest(request, state.session, readings);
    for (const Frame& frame : answer.frames) SendFor(client, frame);
    used_line = used_line || !answer.frames.empty();
    socket_.Consume(client, parse.consumed);
    socket_.Send(client, answer.text);
    if (answer.close) {
      socket_.Close(client);
      return;
    }
    if (used_line) return;
  }
}

void ShareServer::Observe(const Frame& frame, std::span<const uint8_t> reply) {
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
void ShareServer::Note(Cached<Value>& cached, const Value& value) {
  const double now_s = station_.console.MonotonicSeconds();
  cached.value = value;
  cached.read_at_s = now_s;
  if (!own_exchange_) cached.polled_at_s = now_s;
}

bool ShareServer::Fresh(const ReadingNeeds& needs, double now_s) const {
  return (!needs.main || FreshEnough(main_.value, main_.read_at_s, now_s)) &&
         (!needs.sub || FreshEnough(sub_.value, sub_.read_at_s, now_s)) &&
         (!needs.flags || FreshEnough(flags_.value, flags_.read_at_s, now_s)) &&
         (!needs.meter || FreshEnough(meter_.value, meter_.read_at_s, now_s));
}

bool ShareServer::PolledLately(const ReadingNeeds& needs, double now_s) const {
  const auto lately = [now_s](double at_s) { return now_s - at_s < kShareFreshSeconds; };
  return (!needs.main || lately(main_.polled_at_s)) && (!needs.sub || lately(sub_.polled_at_s)) &&
         (!needs.flags || lately(flags_.polled_at_s)) &&
         (!needs.meter || lately(meter_.polled_at_s));
}

void ShareServer::ReadRadio(const ReadingNeeds& needs) {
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

void ShareServer::SendFor(std::optional<int> client, const Frame& frame) {
  sending_for_ = client;
  struct Reset {
    std::optional<int>& sending_for;
    ~Reset() { sending_for.reset(); }
  } reset{sending_for_};
  station_.link.Send(frame);
}

RigReadings ShareServer::Readings() const {
  return {main_.value,
          sub_.value,
          flags_.value,
          meter_.value,
          station_.link.keying_refused(),
          station_.link.radio_identified()};
}

}  // namespace pelmo
