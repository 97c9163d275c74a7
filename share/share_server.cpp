#include "share/share_server.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pelmo {

ShareServer::ShareServer(ShareRadio& radio, uint16_t port, std::string_view address)
    : radio_(radio),
      socket_(address, port, kMaxShareLineBytes),
      endpoint_(radio_.AddEndpoint([this](SharePass pass) { ServeAll(pass); })) {}

ShareServer::ShareServer(Station& station, uint16_t port, std::string_view address)
    : own_radio_(std::make_unique<ShareRadio>(station)),
      radio_(*own_radio_),
      socket_(address, port, kMaxShareLineBytes),
      endpoint_(radio_.AddEndpoint([this](SharePass pass) { ServeAll(pass); })) {}

ShareServer::~ShareServer() { radio_.RemoveEndpoint(endpoint_); }

void ShareServer::ServeAll(SharePass pass) {
  socket_.Pump();
  ForgetDeparted(pass);
  for (const int client : socket_.clients()) {
    ServeClient(client, pass);
    // One that has just said goodbye (or sent its last request) is gone before the next client is
    // answered, who must not be told its carrier is still on.
    ForgetDeparted(pass);
  }
}

void ShareServer::ForgetDeparted(SharePass pass) {
  const std::vector<int> clients = socket_.clients();
  for (auto it = states_.begin(); it != states_.end();) {
    const int client = it->first;
    if (std::find(clients.begin(), clients.end(), client) != clients.end()) {
      ++it;
      continue;
    }
    it = states_.erase(it);
    radio_.Departed(Key(client), pass);
  }
}

void ShareServer::ServeClient(int client, SharePass pass) {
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
    RigReadings readings = radio_.Readings();
    const ReadingNeeds needs =
        readings.radio_ready ? NeedsOf(request, state.session) : ReadingNeeds{};
    const double now_s = radio_.Now();
    bool used_line = false;
    if (pass == SharePass::kLineFree) {
      if (!radio_.HeldAnswers(needs, state.waiting_since_s, now_s)) return;
    } else if (needs.any() && !radio_.Fresh(needs, now_s)) {
      if (!state.waiting_since_s) state.waiting_since_s = now_s;
      // While a loop of the program polls the radio, its next poll brings what is needed
      // without a byte more on the line; where none has polled lately (a menu that waits for
      // a key), or the poll is long in coming, the radio is asked here, at this boundary.
      if (radio_.PolledLately(needs, now_s) &&
          now_s - *state.waiting_since_s < kShareFreshSeconds) {
        return;
      }
      radio_.ReadRadio(needs);
      readings = radio_.Readings();
      used_line = true;
    }
    ShareSession session = state.session;
    const ShareAnswer answer = AnswerShareRequest(request, session, readings);
    // Frames go out at a boundary: this request, and those after it, wait for one.
    if (pass == SharePass::kLineFree && !answer.frames.empty()) return;
    state.session = session;
    state.waiting_since_s.reset();
    for (const Frame& frame : answer.frames) radio_.SendFor(Key(client), frame);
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

}  // namespace pelmo
