#include "share/flrig_server.h"

#include <algorithm>
#include <vector>

#include "share/flrig_xml.h"

namespace pelmo {

FlrigServer::FlrigServer(ShareRadio& radio, uint16_t port, std::string_view address)
    : radio_(radio),
      http_(address, port),
      endpoint_(radio.AddEndpoint([this](SharePass pass) { ServeAll(pass); })) {}

FlrigServer::~FlrigServer() { radio_.RemoveEndpoint(endpoint_); }

void FlrigServer::ServeAll(SharePass pass) {
  http_.Pump();
  ForgetDeparted(pass);
  for (const int client : http_.clients()) ServeClient(client, pass);
}

void FlrigServer::ForgetDeparted(SharePass pass) {
  const std::vector<int> clients = http_.clients();
  for (const int client : clients) waiting_since_s_.try_emplace(client);
  for (auto it = waiting_since_s_.begin(); it != waiting_since_s_.end();) {
    const int client = it->first;
    if (std::find(clients.begin(), clients.end(), client) != clients.end()) {
      ++it;
      continue;
    }
    it = waiting_since_s_.erase(it);
    radio_.Departed({endpoint_, client}, pass);
  }
}

void FlrigServer::ServeClient(int client, SharePass pass) {
  const std::optional<std::string_view> body = http_.Request(client);
  if (!body) return;
  const std::optional<FlrigCall> call = ParseFlrigCall(*body);
  if (!call) {
    http_.Answer(client, FlrigResponseXml(UnknownFlrigMethod("")));
    return;
  }
  RigReadings readings = radio_.Readings();
  const ReadingNeeds needs = readings.radio_ready ? FlrigNeedsOf(*call, session_) : ReadingNeeds{};
  const double now_s = radio_.Now();
  std::optional<double>& waiting_since_s = waiting_since_s_[client];
  if (pass == SharePass::kLineFree) {
    if (!radio_.HeldAnswers(needs, waiting_since_s, now_s)) return;
  } else if (needs.any() && !radio_.Fresh(needs, now_s)) {
    if (!waiting_since_s) waiting_since_s = now_s;
    // While a loop of the program polls the radio, its next poll brings what is needed without
    // a byte more on the line; where none has polled lately, or the poll is long in coming, the
    // radio is asked here, at this boundary.
    if (radio_.PolledLately(needs, now_s) && now_s - *waiting_since_s < kShareFreshSeconds) return;
    radio_.ReadRadio(needs);
    readings = radio_.Readings();
  }
  FlrigSession session = session_;
  const FlrigAnswer answer = AnswerFlrigCall(*call, session, readings);
  // Frames go out at a boundary: this call waits for one.
  if (pass == SharePass::kLineFree && !answer.frames.empty()) return;
  session_ = session;
  waiting_since_s.reset();
  for (const Frame& frame : answer.frames) radio_.SendFor(ShareClient{endpoint_, client}, frame);
  http_.Answer(client, FlrigResponseXml(answer));
}

}  // namespace pelmo
