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

bool Lately(double at_s, double now_s) { return now_s - at_s < kShareFreshSeconds; }

}  // namespace

ShareServer::ShareServer(Station& station, uint16_t port, std::string_view address)
    : station_(station), socket_(address, port, kMaxShareLineBytes) {
  station_.link.ObserveExchanges(
      [this](const Frame& frame, std::span<const uint8_t> reply) { Observe(frame, reply); });
  station_.console.SetBoundaryService([this] { Serve(); });
  station_.console.SetLineFreeService([this] { ServeWithoutLine(); });
}

ShareServer::~ShareServer() {
  station_.console.SetLineFreeService({});
  station_.console.SetBoundaryService({});
  station_.link.ObserveExchanges({});
}

void ShareServer::Serve() { ServeAll(Pass::kBoundary); }

void ShareServer::ServeWithoutLine() { ServeAll(Pass::kLineFree); }

void ShareServer::ServeAll(Pass pass) {
  // The link a boundary pass uses (its sets, its own readings) serves the line-free pass while
  // it waits: a pass already running is left to finish.
  if (serving_) return;
  serving_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{serving_};
  socket_.Pump();
  // A client gone may have to unkey the radio, which only a boundary can.
  if (pass == Pass::kBoundary) ForgetDeparted();
  for (const int client : socket_.clients()) ServeClient(client, pass);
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

void ShareServer::ServeClient(int client, Pass pass) {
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
    if (pass == Pass::kLineFree) {
      if (!HeldAnswers(needs, state, now_s)) return;
    } else if (needs.any() && !Fresh(needs, now_s)) {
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
    ShareSession session = state.session;
    const ShareAnswer answer = AnswerShareRequest(request, session, readings);
    // Frames go out at a boundary: this request, and those after it, wait for one.
    if (pass == Pass::kLineFree && !answer.frames.empty()) return;
    state.session = session;
    state.waiting_since_s.reset();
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
void ShareServer::Note(Cached<Value>& cached, const Value& value) {
  const double now_s = station_.console.MonotonicSeconds();
  cached.value = value;
  cached.superseded = false;
  cached.read_at_s = now_s;
  if (!own_frames_) cached.polled_at_s = now_s;
}

void ShareServer::Forget() {
  main_.value.reset();
  sub_.value.reset();
  flags_.value.reset();
  meter_.value.reset();
}

void ShareServer::Supersede() {
  main_.superseded = true;
  sub_.superseded = true;
  flags_.superseded = true;
  meter_.superseded = true;
}

bool ShareServer::Fresh(const ReadingNeeds& needs, double now_s) const {
  const auto fresh = [now_s](const auto& cached) {
    return cached.value && !cached.superseded && Lately(cached.read_at_s, now_s);
  };
  return (!needs.main || fresh(main_)) && (!needs.sub || fresh(sub_)) &&
         (!needs.flags || fresh(flags_)) && (!needs.meter || fresh(meter_));
}

bool ShareServer::Held(const ReadingNeeds& needs) const {
  return (!needs.main || main_.value) && (!needs.sub || sub_.value) &&
         (!needs.flags || flags_.value) && (!needs.meter || meter_.value);
}

bool ShareServer::HeldAnswersAtOnce(const ReadingNeeds& needs, double now_s) const {
  // What the program's own frames have changed since it was read is still what the last poll
  // read: the line is the program's until its next poll, which brings the new value.
  const auto at_once = [now_s](const auto& cached) {
    return cached.value && (cached.superseded || Lately(cached.read_at_s, now_s));
  };
  return (!needs.main || at_once(main_)) && (!needs.sub || at_once(sub_)) &&
         (!needs.flags || at_once(flags_)) && (!needs.meter || at_once(meter_));
}

bool ShareServer::PolledLately(const ReadingNeeds& needs, double now_s) const {
  return (!needs.main || Lately(main_.polled_at_s, now_s)) &&
         (!needs.sub || Lately(sub_.polled_at_s, now_s)) &&
         (!needs.flags || Lately(flags_.polled_at_s, now_s)) &&
         (!needs.meter || Lately(meter_.polled_at_s, now_s));
}

bool ShareServer::HeldAnswers(const ReadingNeeds& needs, ClientState& state, double now_s) const {
  // What a client's set has changed is not held at all: its next get waits for the poll after it.
  if (!needs.any() || HeldAnswersAtOnce(needs, now_s)) return true;
  if (!state.waiting_since_s) state.waiting_since_s = now_s;
  // An old reading nothing has changed since is left a moment to a boundary, which may ask the
  // radio afresh; where none comes in time (the line is busy for long) it is still the best
  // there is.
  return Held(needs) && now_s - *state.waiting_since_s >= kShareHeldAnswerSeconds;
}

void ShareServer::ReadRadio(const ReadingNeeds& needs) {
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

void ShareServer::SendFor(std::optional<int> client, const Frame& frame) {
  sending_for_ = client;
  own_frames_ = true;
  struct Reset {
    std::optional<int>& sending_for;
    bool& own_frames;
    ~Reset() {
      sending_for.reset();
      own_frames = false;
    }
  } reset{sending_for_, own_frames_};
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
