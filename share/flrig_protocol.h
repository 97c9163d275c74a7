#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/command_set.h"
#include "share/share_protocol.h"

namespace pelmo {

// flrig's XML-RPC methods, as far as other programs use them to share the radio (WSJT-X and
// JTDX through Hamlib's flrig client, fldigi, web dashboards): frequency, mode and bandwidth of
// either VFO, PTT, split, the meters. Answered as flrig answers them for this radio, with its
// names for the radio, its modes and its filters. Pure: a parsed call in; the answer (a value or
// a fault) and the frames to send out.

// One XML-RPC value, as far as flrig's methods take and give them.
struct FlrigValue {
  enum class Kind { kString, kInt, kDouble, kBool, kArray, kOther };
  Kind kind = Kind::kString;
  std::string text;
  int integer = 0;
  double real = 0;
  std::vector<FlrigValue> items;

  static FlrigValue String(std::string text);
  static FlrigValue Int(int integer);
  static FlrigValue Double(double real);
  static FlrigValue Array(std::vector<FlrigValue> items);
  bool operator==(const FlrigValue&) const = default;
};

struct FlrigCall {
  std::string method;
  std::vector<FlrigValue> params;
};

struct FlrigAnswer {
  // The result; none for a fault.
  std::optional<FlrigValue> value;
  int fault_code = 0;
  std::string fault_string;
  // Sent to the radio, in order, before the answer goes out.
  std::vector<Frame> frames;
};

// Which VFO rig.get_vfo, rig.set_vfo and the other methods without A or B in their names
// address; rig.set_AB chooses it for every client of the endpoint, as flrig has one.
struct FlrigSession {
  ShareVfo vfo = ShareVfo::kA;
};

// What a client calls that needs no radio to be answered (and so is answered from the start).
bool FlrigNeedsRadio(const FlrigCall& call);

// What must be read from the radio before the call can be answered.
ReadingNeeds FlrigNeedsOf(const FlrigCall& call, const FlrigSession& session);

// Answers a call from the readings (those FlrigNeedsOf asked for are there).
FlrigAnswer AnswerFlrigCall(const FlrigCall& call, FlrigSession& session,
                            const RigReadings& readings);

// The fault flrig answers to a body that is no call it knows.
FlrigAnswer UnknownFlrigMethod(std::string_view method);

}  // namespace pelmo
