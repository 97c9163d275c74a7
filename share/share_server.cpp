#include "share/share_server.h"

#include <algorithm>
#include <string>
#include <vector>

#include "link/status_decoding.h"

namespace pelmo {

namespace {

constexpr size_t kFlagsReplyBytes = 5;
constexpr size_t kBothVfosReplyBytes = 2 * kRecordBytes;

VfoReading ReadingOf(std::span<const uint8_t> record) {
  constexpr size_t kModeIndex = 7;
  constexpr size_t kFilterIndex = 8;
  return {DecodeRecord(record, StripForm::kMain).freq_10hz, record[kModeIndex],
          record[kFilterIndex]};
}

template <typename Value>
bool FreshEnough(const std::optional<Value>& value, double read_at_s, double now_s) {
  return value && now_s - read_at_s < kShareFreshSeconds;
}

}  // namespace

ShareServer::ShareServer(Station& station, uint16_t port)
    : station_(station), socket_(port, kMaxShareLineBytes) {
  station_.link.ObserveExchanges(
      [this](const Frame& frame, std::span<const uint8_t> reply) { Observe(frame, reply); });
  station_.console.SetBoundaryService([this] { Serve(); });
}

ShareServer::~ShareServer() {
  station_.console.SetBoundaryService({});
  station_.link.ObserveExchanges({});
}

void ShareServer::Serve() {
  if (!station_.link.is_open()) return;
  socket_.Pump();
  const std::vector<int> clients = socket_.clients();
  std::erase_if(states_, [&](const auto& entry) {
    return std::find(clients.begin(), clients.end(), entry.first) == clients.end();
  });
  for (const int client : clients) ServeClient(client);
}

void ShareServer::ServeClient(int client) {
  ClientState& state = states_[client];
  for (int served = 0; served < kShareRequestsPerTurn; ++served) {
    const std::optional<std::string_view> line = socket_.PeekLine(client);
    if (!line) return;
    const ShareRequest request = ParseShareRequest(*line);
    const ReadingNeeds needs = NeedsOf(request, state.session);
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
      used_line = true;
    }
    state.waiting_since_s.reset();
    const ShareAnswer answer = AnswerShareRequest(request, state.session, Readings());
    for (const Frame& frame : answer.frames) SendOwn(frame);
    used_line = used_line || !answer.frames.empty();
    socket_.PopLine(client);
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
  if (ReplyLength(frame) == 0) {
    // Any command may have changed what the radio shows: what was read is no longer known.
    main_.value.reset();
    sub_.value.reset();
    flags_.value.reset();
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
         (!needs.flags || FreshEnough(flags_.value, flags_.read_at_s, now_s));
}

bool ShareServer::PolledLately(const ReadingNeeds& needs, double now_s) const {
  const auto lately = [now_s](double at_s) { return now_s - at_s < kShareFreshSeconds; };
  return (!needs.main || lately(main_.polled_at_s)) && (!needs.sub || lately(sub_.polled_at_s)) &&
         (!needs.flags || lately(flags_.polled_at_s));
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
}

void ShareServer::SendOwn(const Frame& frame) { station_.link.Send(frame); }

RigReadings ShareServer::Readings() const {
  return {main_.value, sub_.value, flags_.value, station_.link.keying_refused()};
}

}  // namespace pelmo
