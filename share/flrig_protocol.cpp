#include "share/flrig_protocol.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

#include "link/meter_decoding.h"

namespace pelmo {

FlrigValue FlrigValue::String(std::string text) {
  FlrigValue value;
  value.text = std::move(text);
  return value;
}

FlrigValue FlrigValue::Int(int integer) {
  FlrigValue value;
  value.kind = Kind::kInt;
  value.integer = integer;
  return value;
}

FlrigValue FlrigValue::Double(double real) {
  FlrigValue value;
  value.kind = Kind::kDouble;
  value.real = real;
  return value;
}

FlrigValue FlrigValue::Array(std::vector<FlrigValue> items) {
  FlrigValue value;
  value.kind = Kind::kArray;
  value.items = std::move(items);
  return value;
}

namespace {

// flrig's fault code, the same for every fault.
constexpr int kFaultCode = -1;

// The version of flrig whose answers these are: clients choose the methods they call by it
// (Hamlib's client calls rig.set_vfoA and rig.set_ptt from 1.3.54 on).
constexpr std::string_view kFlrigVersion = "1.4.7";
// flrig's name for this radio.
constexpr std::string_view kXcvrName = "FT-1000/D";

enum class Method {
  kGetVersion,
  kListMethods,
  kGetXcvr,
  kGetInfo,
  kGetVfo,
  kGetVfoA,
  kGetVfoB,
  kSetVfo,
  kSetVfoA,
  kSetVfoB,
  kSetFrequency,
  kMainSetFrequency,
  kGetMode,
  kGetModeA,
  kGetModeB,
  kSetMode,
  kSetModeA,
  kSetModeB,
  kGetModes,
  kGetSideband,
  kGetBw,
  kGetBwA,
  kGetBwB,
  kSetBw,
  kGetBws,
  kGetPtt,
  kSetPtt,
  kGetSplit,
  kSetSplit,
  kGetAB,
  kSetAB,
  kGetSmeter,
  kGetPwrmeter,
  kGetPwrmeterScale,
  kGetSwrmeter,
  kGetNotch,
  kGetPower,
  kGetMaxPower,
};

// Which VFO a method addresses: the one rig.set_AB chose, or the one in its name.
enum class Target { kChosen, kA, kB, kNone };

struct MethodRow {
  std::string_view name;
  Method method;
  Target target;
  bool needs_radio;
};

constexpr auto kMethods = std::to_array<MethodRow>({
    {"main.get_version", Method::kGetVersion, Target::kNone, false},
    {"system.listMethods", Method::kListMethods, Target::kNone, false},
    {"rig.get_xcvr", Method::kGetXcvr, Target::kNone, false},
    {"rig.get_info", Method::kGetInfo, Target::kChosen, true},
    {"rig.get_vfo", Method::kGetVfo, Target::kChosen, true},
    {"rig.get_vfoA", Method::kGetVfoA, Target::kA, true},
    {"rig.get_vfoB", Method::kGetVfoB, Target::kB, true},
    {"rig.set_vfo", Method::kSetVfo, Target::kChosen, true},
    {"rig.set_vfoA", Method::kSetVfoA, Target::kA, true},
    {"rig.set_vfoA_fast", Method::kSetVfoA, Target::kA, true},
    {"rig.set_vfoB", Method::kSetVfoB, Target::kB, true},
    {"rig.set_vfoB_fast", Method::kSetVfoB, Target::kB, true},
    {"rig.set_frequency", Method::kSetFrequency, Target::kChosen, true},
    {"main.set_frequency", Method::kMainSetFrequency, Target::kChosen, true},
    {"rig.get_mode", Method::kGetMode, Target::kChosen, true},
    {"rig.get_modeA", Method::kGetModeA, Target::kA, true},
    {"rig.get_modeB", Method::kGetModeB, Target::kB, true},
    {"rig.set_mode", Method::kSetMode, Target::kChosen, true},
    {"rig.set_modeA", Method::kSetModeA, Target::kA, true},
    {"rig.set_modeB", Method::kSetModeB, Target::kB, true},
    {"rig.get_modes", Method::kGetModes, Target::kNone, false},
    {"rig.get_sideband", Method::kGetSideband, Target::kChosen, true},
    {"rig.get_bw", Method::kGetBw, Target::kChosen, true},
    {"rig.get_bwA", Method::kGetBwA, Target::kA, true},
    {"rig.get_bwB", Method::kGetBwB, Target::kB, true},
    {"rig.set_bw", Method::kSetBw, Target::kChosen, true},
    {"rig.set_BW", Method::kSetBw, Target::kChosen, true},
    {"rig.set_bandwidth", Method::kSetBw, Target::kChosen, true},
    {"rig.get_bws", Method::kGetBws, Target::kNone, false},
    {"rig.get_ptt", Method::kGetPtt, Target::kNone, true},
    {"rig.set_ptt", Method::kSetPtt, Target::kNone, true},
    {"rig.set_ptt_fast", Method::kSetPtt, Target::kNone, true},
    {"rig.get_split", Method::kGetSplit, Target::kNone, true},
    {"rig.set_split", Method::kSetSplit, Target::kNone, true},
    {"rig.get_AB", Method::kGetAB, Target::kNone, false},
    {"rig.set_AB", Method::kSetAB, Target::kNone, false},
    {"rig.get_smeter", Method::kGetSmeter, Target::kNone, true},
    {"rig.get_pwrmeter", Method::kGetPwrmeter, Target::kNone, true},
    {"rig.get_pwrmeter_scale", Method::kGetPwrmeterScale, Target::kNone, false},
    {"rig.get_swrmeter", Method::kGetSwrmeter, Target::kNone, true},
    {"rig.get_notch", Method::kGetNotch, Target::kNone, true},
    {"rig.get_power", Method::kGetPower, Target::kNone, true},
    {"rig.get_maxpwr", Method::kGetMaxPower, Target::kNone, true},
});

const MethodRow* FindMethod(std::string_view name) {
  const auto* row = std::find_if(kMethods.begin(), kMethods.end(),
                                 [name](const MethodRow& r) { return r.name == name; });
  return row == kMethods.end() ? nullptr : row;
}

ShareVfo VfoOf(Target target, const FlrigSession& session) {
  if (target == Target::kA) return ShareVfo::kA;
  if (target == Target::kB) return ShareVfo::kB;
  return session.vfo;
}

Vfo RadioVfo(ShareVfo vfo) { return vfo == ShareVfo::kA ? Vfo::kMain : Vfo::kSub; }

// flrig's modes of this radio, in the order of the radio's mode codes (0x0C takes them). Both FM
// entries set the one FM the radio has.
struct ModeRow {
  std::string_view name;
  Mode mode;
};
constexpr auto kModes = std::to_array<ModeRow>({
    {"LSB", Mode::kLsb},
    {"USB", Mode::kUsb},
    {"CW2.4", Mode::kCwWide},
    {"CW500", Mode::kCwNarrow},
    {"AM6.0", Mode::kAmWide},
    {"AM2.4", Mode::kAmNarrow},
    {"FM1", Mode::kFm},
    {"FM2", Mode::kFm},
    {"RTTY(L)", Mode::kRttyLsb},
    {"RTTY(U)", Mode::kRttyUsb},
    {"PKT(L)", Mode::kPktLsb},
    {"PKT(FM)", Mode::kPktFm},
});

// flrig's filter list of this radio: the four filters the radio selects with 0x8C, then AM's
// wide passband, which comes with the AM 6 kHz mode.
struct FilterRow {
  int width_hz;
  std::optional<Bandwidth> bandwidth;
};
constexpr auto kFilters = std::to_array<FilterRow>({
    {2400, Bandwidth::k2400Hz},
    {2000, Bandwidth::k2000Hz},
    {500, Bandwidth::k500Hz},
    {250, Bandwidth::k250Hz},
    {6000, std::nullopt},
});
constexpr int kAmNarrowHz = 2400;

// The record's mode byte and filter byte.
constexpr uint8_t kModeByteCw = 2;
constexpr uint8_t kModeByteAm = 3;
constexpr uint8_t kModeByteRtty = 5;
constexpr uint8_t kModeBytePkt = 6;
constexpr uint8_t kFilterVariant = 128;  // RTTY on its upper side, PKT on FM
constexpr uint8_t kFilterCodeMask = 0x07;
constexpr uint8_t kAmNarrowFilter = 4;
constexpr uint8_t kAmNarrowFilterAlt = 100;  // the radio reports AM narrow as 4 or as 100

// Flag byte 1: bit 0 split, bit 7 transmitting.
constexpr uint8_t kFlag1Split = 0x01;
constexpr uint8_t kFlag1Transmit = 0x80;

// What the radio receives, in Hz.
constexpr double kMinFreqHz = 100'000;
constexpr double kMaxFreqHz = 30'000'000;

bool Transmitting(const RigReadings& readings) {
  return (readings.flags->flag1 & kFlag1Transmit) != 0;
}

int FilterWidthHz(const VfoReading& vfo) {
  const uint8_t code = vfo.filter & kFilterCodeMask;
  for (const FilterRow& row : kFilters) {
    if (row.bandwidth && static_cast<uint8_t>(*row.bandwidth) == code) return row.width_hz;
  }
  return kFilters.front().width_hz;
}

bool AmNarrow(const VfoReading& vfo) {
  return (vfo.filter & kFilterCodeMask) == kAmNarrowFilter || vfo.filter == kAmNarrowFilterAlt;
}

std::string ModeName(const VfoReading& vfo) {
  const bool variant = (vfo.filter & kFilterVariant) != 0;
  switch (vfo.mode) {
    case 0:
      return "LSB";
    case 1:
      return "USB";
    case kModeByteCw:
      // The radio's CW narrow is CW on a narrow filter.
      return FilterWidthHz(vfo) <= 500 ? "CW500" : "CW2.4";
    case kModeByteAm:
      return AmNarrow(vfo) ? "AM2.4" : "AM6.0";
    case kModeByteRtty:
      return variant ? "RTTY(U)" : "RTTY(L)";
    case kModeBytePkt:
      return variant ? "PKT(FM)" : "PKT(L)";
    default:
      return "FM1";
  }
}

int PassbandHz(const VfoReading& vfo) {
  if (vfo.mode == kModeByteAm) return AmNarrow(vfo) ? kAmNarrowHz : kFilters.back().width_hz;
  return FilterWidthHz(vfo);
}

// The sideband a digital-mode program's audio lands on.
std::string_view Sideband(const VfoReading& vfo) {
  const bool variant = (vfo.filter & kFilterVariant) != 0;
  const bool lower = vfo.mode == 0 || (vfo.mode == kModeByteRtty && !variant) ||
                     (vfo.mode == kModeBytePkt && !variant);
  return lower ? "L" : "U";
}

// The S-meter on flrig's scale of 0 to 100, from the meter byte as flrig reads this radio's: 5
// up to 15, then 80 points over the next 139 (up to 154, where flrig's reading drops back to 50
// and climbs again; here it goes on climbing to 100 at the top of the scale, 255).
int SmeterScale(uint8_t meter) {
  constexpr int kFloor = 15;
  constexpr int kKnee = 154;
  constexpr int kTop = 255;
  constexpr int kAtKnee = 85;
  if (meter <= kFloor) return 5;
  if (meter <= kKnee) return 5 + 80 * (meter - kFloor) / (kKnee - kFloor);
  return kAtKnee + (100 - kAtKnee) * (meter - kKnee) / (kTop - kKnee);
}

// The power meter in watts while transmitting, after flrig's reading of this radio's meter (20 W
// at 53, 40 at 77, 60 at 98, 80 at 114) and on to its 200 W at the same slope.
int PowerWatts(uint8_t meter) {
  struct Point {
    int meter;
    int watts;
  };
  constexpr auto kPoints = std::to_array<Point>({{0, 0}, {53, 20}, {77, 40}, {98, 60}, {114, 80}});
  constexpr int kMaxWatts = 200;
  for (size_t i = 1; i < kPoints.size(); ++i) {
    if (meter <= kPoints[i].meter) {
      const Point a = kPoints[i - 1];
      const Point b = kPoints[i];
      return a.watts + (b.watts - a.watts) * (meter - a.meter) / (b.meter - a.meter);
    }
  }
  const Point last = kPoints.back();
  constexpr int kWattsPerStep = 5;  // 20 W per 16 steps, as from 98 to 114
  constexpr int kStepsPer = 4;
  return std::min(kMaxWatts, last.watts + (meter - last.meter) * kWattsPerStep / kStepsPer);
}

FlrigAnswer Value(FlrigValue value) {
  FlrigAnswer answer;
  answer.value = std::move(value);
  return answer;
}

FlrigAnswer Fault(std::string text) {
  FlrigAnswer answer;
  answer.fault_code = kFaultCode;
  answer.fault_string = std::move(text);
  return answer;
}

// What flrig answers to a set it has carried out, or to one it passes over: nothing.
FlrigAnswer Nothing() { return Value(FlrigValue::String("")); }

FlrigAnswer Frames(FlrigValue value, std::vector<Frame> frames) {
  FlrigAnswer answer = Value(std::move(value));
  answer.frames = std::move(frames);
  return answer;
}

// flrig takes each method's value as one XML-RPC type and faults on any other; a call without
// its value does nothing.
enum class Param { kMissing, kWrongType, kGood };
Param ParamOf(const FlrigCall& call, FlrigValue::Kind kind) {
  if (call.params.empty()) return Param::kMissing;
  return call.params.front().kind == kind ? Param::kGood : Param::kWrongType;
}

FlrigAnswer TypeError() { return Fault("type error"); }

FlrigAnswer SetFrequencyAnswer(const FlrigCall& call, ShareVfo vfo, FlrigValue done) {
  const Param param = ParamOf(call, FlrigValue::Kind::kDouble);
  if (param == Param::kWrongType) return TypeError();
  if (param == Param::kMissing) return Nothing();
  const double hz = call.params.front().real;
  if (!std::isfinite(hz) || hz < kMinFreqHz || hz > kMaxFreqHz) return Nothing();
  // The radio tunes in 10 Hz steps; what lies between goes down to the step below.
  const auto freq_10hz = static_cast<int64_t>(std::floor(hz / 10.0));
  return Frames(std::move(done), {SetFrequency(RadioVfo(vfo), freq_10hz)});
}

FlrigAnswer SetModeAnswer(const FlrigCall& call, ShareVfo vfo) {
  const Param param = ParamOf(call, FlrigValue::Kind::kString);
  if (param == Param::kWrongType) return TypeError();
  if (param == Param::kMissing) return Nothing();
  const auto* row = std::find_if(kModes.begin(), kModes.end(), [&](const ModeRow& r) {
    return r.name == call.params.front().text;
  });
  // A mode the radio does not have is passed over; flrig says 1 for one it set.
  if (row == kModes.end()) return Nothing();
  return Frames(FlrigValue::Int(1), {SetMode(ModeCode(row->mode, RadioVfo(vfo)))});
}

// The filter a client asks for: an index into rig.get_bws' list, as flrig takes it, or a width
// in Hz (the narrowest filter that passes it).
std::optional<FilterRow> FilterAsked(int value) {
  if (value >= 0 && static_cast<size_t>(value) < kFilters.size()) {
    return kFilters[static_cast<size_t>(value)];
  }
  if (value < kFilters[3].width_hz / 2) return std::nullopt;
  std::optional<FilterRow> best;
  for (const FilterRow& row : kFilters) {
    if (row.width_hz >= value && (!best || row.width_hz < best->width_hz)) best = row;
  }
  return best ? best : kFilters.back();
}

FlrigAnswer SetBandwidthAnswer(const FlrigCall& call, ShareVfo share_vfo, const VfoReading& vfo) {
  const Param param = ParamOf(call, FlrigValue::Kind::kInt);
  if (param == Param::kWrongType) return TypeError();
  if (param == Param::kMissing) return Nothing();
  const std::optional<FilterRow> filter = FilterAsked(call.params.front().integer);
  if (!filter) return Nothing();
  const Vfo radio_vfo = RadioVfo(share_vfo);
  // AM's passband comes with its mode: 6 kHz wide, 2.4 kHz narrow.
  if (vfo.mode == kModeByteAm) {
    const Mode am = filter->width_hz > kAmNarrowHz ? Mode::kAmWide : Mode::kAmNarrow;
    return Frames(FlrigValue::String(""), {SetMode(ModeCode(am, radio_vfo))});
  }
  const Bandwidth bandwidth = filter->bandwidth.value_or(Bandwidth::k2400Hz);
  return Frames(FlrigValue::String(""), {SetBandwidth(BandwidthCode(bandwidth, radio_vfo))});
}

FlrigAnswer SetPttAnswer(const FlrigCall& call, const RigReadings& readings) {
  const Param param = ParamOf(call, FlrigValue::Kind::kInt);
  if (param == Param::kWrongType) return TypeError();
  if (param == Param::kMissing) return Nothing();
  const bool on = call.params.front().integer != 0;
  // A transmitting radio must not be tuned: while a loop of the program tunes it, no key-down.
  if (on && readings.keying_refused) return Fault("rig.set_ptt: the radio is busy tuning");
  return Frames(FlrigValue::String(""), {Transmit(on)});
}

FlrigAnswer SetSplitAnswer(const FlrigCall& call) {
  const Param param = ParamOf(call, FlrigValue::Kind::kInt);
  if (param == Param::kWrongType) return TypeError();
  if (param == Param::kMissing) return Nothing();
  return Frames(FlrigValue::String(""), {Split(call.params.front().integer != 0)});
}

FlrigAnswer SetAbAnswer(const FlrigCall& call, FlrigSession& session) {
  const Param param = ParamOf(call, FlrigValue::Kind::kString);
  if (param == Param::kWrongType) return TypeError();
  if (param == Param::kGood) {
    // The radio takes frequency and mode for either VFO directly, so choosing one sends
    // nothing: it says which VFO the methods without A or B in their names address.
    const std::string& name = call.params.front().text;
    if (name == "A") session.vfo = ShareVfo::kA;
    if (name == "B") session.vfo = ShareVfo::kB;
  }
  return Nothing();
}

FlrigValue Strings(std::span<const std::string_view> texts) {
  std::vector<FlrigValue> items;
  items.reserve(texts.size());
  for (const std::string_view text : texts) items.push_back(FlrigValue::String(std::string(text)));
  return FlrigValue::Array(std::move(items));
}

FlrigValue ModeList() {
  std::vector<std::string_view> names;
  names.reserve(kModes.size());
  for (const ModeRow& row : kModes) names.push_back(row.name);
  return Strings(names);
}

FlrigValue BandwidthList() {
  std::vector<FlrigValue> widths{FlrigValue::String("Bandwidth")};
  widths.reserve(1 + kFilters.size());
  for (const FilterRow& row : kFilters) {
    widths.push_back(FlrigValue::String(std::to_string(row.width_hz)));
  }
  return FlrigValue::Array({FlrigValue::Array(std::move(widths))});
}

FlrigValue MethodList() {
  std::vector<std::string_view> names;
  names.reserve(kMethods.size());
  for (const MethodRow& row : kMethods) names.push_back(row.name);
  std::sort(names.begin(), names.end());
  return Strings(names);
}

// flrig's summary of the radio, one field a line.
std::string Info(ShareVfo vfo, const VfoReading& reading, const RigReadings& readings) {
  std::string info = "R:" + std::string(kXcvrName) + "\n";
  info += std::string("T:") + (Transmitting(readings) ? "X" : "R") + "\n";
  info += std::string(vfo == ShareVfo::kA ? "FA:" : "FB:") +
          std::to_string(reading.freq_10hz * 10) + "\n";
  info += "M:" + ModeName(reading) + "\n";
  info += "L:" + std::to_string(PassbandHz(reading)) + "\nU:\n";
  info += "N:0\nVol:0\nMic:0\nRfg:0\n";
  return info;
}

FlrigAnswer Answer(const MethodRow& row, const FlrigCall& call, FlrigSession& session,
                   const RigReadings& readings) {
  const ShareVfo vfo = VfoOf(row.target, session);
  const auto reading = [&]() -> const VfoReading& {
    return vfo == ShareVfo::kA ? *readings.main : *readings.sub;
  };
  const auto text = [](auto number) { return FlrigValue::String(std::to_string(number)); };
  switch (row.method) {
    case Method::kGetVersion:
      return Value(FlrigValue::String(std::string(kFlrigVersion)));
    case Method::kListMethods:
      return Value(MethodList());
    case Method::kGetXcvr:
      return Value(FlrigValue::String(std::string(kXcvrName)));
    case Method::kGetInfo:
      return Value(FlrigValue::String(Info(vfo, reading(), readings)));
    case Method::kGetVfo:
    case Method::kGetVfoA:
    case Method::kGetVfoB:
      return Value(text(reading().freq_10hz * 10));
    case Method::kSetVfo:
    case Method::kSetVfoA:
    case Method::kSetVfoB:
    case Method::kMainSetFrequency:
      return SetFrequencyAnswer(call, vfo, FlrigValue::String(""));
    case Method::kSetFrequency:
      return SetFrequencyAnswer(call, vfo, FlrigValue::Int(1));
    case Method::kGetMode:
    case Method::kGetModeA:
    case Method::kGetModeB:
      return Value(FlrigValue::String(ModeName(reading())));
    case Method::kSetMode:
    case Method::kSetModeA:
    case Method::kSetModeB:
      return SetModeAnswer(call, vfo);
    case Method::kGetModes:
      return Value(ModeList());
    case Method::kGetSideband:
      return Value(FlrigValue::String(std::string(Sideband(reading()))));
    case Method::kGetBw:
    case Method::kGetBwA:
    case Method::kGetBwB:
      // flrig's pair of the low and high edges; a radio of fixed filters has the width alone.
      return Value(FlrigValue::Array({text(PassbandHz(reading())), FlrigValue::String("")}));
    case Method::kSetBw:
      return SetBandwidthAnswer(call, vfo, reading());
    case Method::kGetBws:
      return Value(BandwidthList());
    case Method::kGetPtt:
      return Value(FlrigValue::Int(Transmitting(readings) ? 1 : 0));
    case Method::kSetPtt:
      return SetPttAnswer(call, readings);
    case Method::kGetSplit:
      return Value(FlrigValue::Int((readings.flags->flag1 & kFlag1Split) != 0 ? 1 : 0));
    case Method::kSetSplit:
      return SetSplitAnswer(call);
    case Method::kGetAB:
      return Value(FlrigValue::String(session.vfo == ShareVfo::kA ? "A" : "B"));
    case Method::kSetAB:
      return SetAbAnswer(call, session);
    case Method::kGetSmeter:
      return Value(text(Transmitting(readings) ? 0 : SmeterScale(*readings.meter)));
    case Method::kGetPwrmeter:
      return Value(text(Transmitting(readings) ? PowerWatts(*readings.meter) : 0));
    case Method::kGetPwrmeterScale:
      return Value(FlrigValue::Int(1));
    case Method::kGetSwrmeter:
      return Value(FlrigValue::String("0"));
    case Method::kGetNotch:
    case Method::kGetPower:
    case Method::kGetMaxPower:
      // Notch and power setting are not read from this radio: flrig says 0.
      return Value(FlrigValue::Int(0));
  }
  return UnknownFlrigMethod(call.method);
}

}  // namespace

bool FlrigNeedsRadio(const FlrigCall& call) {
  const MethodRow* row = FindMethod(call.method);
  return row != nullptr && row->needs_radio;
}

ReadingNeeds FlrigNeedsOf(const FlrigCall& call, const FlrigSession& session) {
  const MethodRow* row = FindMethod(call.method);
  if (row == nullptr) return {};
  const bool on_main = VfoOf(row->target, session) == ShareVfo::kA;
  const ReadingNeeds vfo{.main = on_main, .sub = !on_main};
  switch (row->method) {
    case Method::kGetVfo:
    case Method::kGetVfoA:
    case Method::kGetVfoB:
    case Method::kGetMode:
    case Method::kGetModeA:
    case Method::kGetModeB:
    case Method::kGetSideband:
    case Method::kGetBw:
    case Method::kGetBwA:
    case Method::kGetBwB:
    case Method::kSetBw:
      return vfo;
    case Method::kGetInfo:
      return {.main = on_main, .sub = !on_main, .flags = true};
    case Method::kGetPtt:
    case Method::kGetSplit:
      return {.flags = true};
    case Method::kGetSmeter:
    case Method::kGetPwrmeter:
      return {.flags = true, .meter = true};
    default:
      return {};
  }
}

FlrigAnswer AnswerFlrigCall(const FlrigCall& call, FlrigSession& session,
                            const RigReadings& readings) {
  const MethodRow* row = FindMethod(call.method);
  if (row == nullptr) return UnknownFlrigMethod(call.method);
  if (!readings.radio_ready && row->needs_radio) {
    return Fault(call.method + ": the radio is not connected");
  }
  const ReadingNeeds needs = FlrigNeedsOf(call, session);
  const bool missing = (needs.main && !readings.main) || (needs.sub && !readings.sub) ||
                       (needs.flags && !readings.flags) || (needs.meter && !readings.meter);
  // The caller reads what is needed first; without it there is nothing true to say.
  if (missing) return Fault(call.method + ": the radio did not answer");
  FlrigAnswer answer = Answer(*row, call, session, readings);
  if (readings.keying_refused && !TakenWhileTheProgramTunes(answer.frames)) {
    return Fault(call.method + ": the radio is busy tuning");
  }
  return answer;
}

FlrigAnswer UnknownFlrigMethod(std::string_view method) {
  return Fault(std::string(method) + ": unknown method name");
}

}  // namespace pelmo
