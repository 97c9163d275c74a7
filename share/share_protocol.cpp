#include "share/share_protocol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "link/meter_decoding.h"
#include "link/status_decoding.h"
#include "share/share_dump_state.h"
#include "share/share_modes.h"

namespace pelmo {

namespace {

// rigctld's answer codes.
constexpr int kReplyOk = 0;
constexpr int kReplyInvalid = -1;        // a value the radio cannot take
constexpr int kReplyIoError = -6;        // the radio cannot be reached
constexpr int kReplyNotAvailable = -11;  // a command this endpoint does not serve

// What the radio receives, in Hz (the network client keeps to it).
constexpr double kMinFreqHz = 100'000;
constexpr double kMaxFreqHz = 30'000'000;

enum class Kind { kGet, kSet };

struct CommandRow {
  char short_name;  // '\0': long name only
  std::string_view long_name;
  ShareCommand command;
  Kind kind;  // a set answers RPRT 0 when it worked; a get its values alone
  size_t arg_count;
  // The names of the values in the long answer (of a get) or of the arguments (of a set); a
  // value without a name stands alone on its line.
  std::array<std::string_view, 5> value_names;
};

constexpr auto kCommands = std::to_array<CommandRow>({
    {'F', "set_freq", ShareCommand::kSetFreq, Kind::kSet, 1, {"Frequency", ""}},
    {'f', "get_freq", ShareCommand::kGetFreq, Kind::kGet, 0, {"Frequency", ""}},
    {'M', "set_mode", ShareCommand::kSetMode, Kind::kSet, 2, {"Mode", "Passband"}},
    {'m', "get_mode", ShareCommand::kGetMode, Kind::kGet, 0, {"Mode", "Passband"}},
    {'V', "set_vfo", ShareCommand::kSetVfo, Kind::kSet, 1, {"VFO", ""}},
    {'v', "get_vfo", ShareCommand::kGetVfo, Kind::kGet, 0, {"VFO", ""}},
    {'T', "set_ptt", ShareCommand::kSetPtt, Kind::kSet, 1, {"PTT", ""}},
    {'t', "get_ptt", ShareCommand::kGetPtt, Kind::kGet, 0, {"PTT", ""}},
    {'S', "set_split_vfo", ShareCommand::kSetSplitVfo, Kind::kSet, 2, {"Split", "TX VFO"}},
    {'s', "get_split_vfo", ShareCommand::kGetSplitVfo, Kind::kGet, 0, {"Split", "TX VFO"}},
    {'I', "set_split_freq", ShareCommand::kSetSplitFreq, Kind::kSet, 1, {"TX Frequency", ""}},
    {'i', "get_split_freq", ShareCommand::kGetSplitFreq, Kind::kGet, 0, {"TX Frequency", ""}},
    {'X', "set_split_mode", ShareCommand::kSetSplitMode, Kind::kSet, 2, {"TX Mode", "TX Passband"}},
    {'x', "get_split_mode", ShareCommand::kGetSplitMode, Kind::kGet, 0, {"TX Mode", "TX Passband"}},
    {'J', "set_rit", ShareCommand::kSetRit, Kind::kSet, 1, {"RIT", ""}},
    {'j', "get_rit", ShareCommand::kGetRit, Kind::kGet, 0, {"RIT", ""}},
    {'Z', "set_xit", ShareCommand::kSetXit, Kind::kSet, 1, {"XIT", ""}},
    {'z', "get_xit", ShareCommand::kGetXit, Kind::kGet, 0, {"XIT", ""}},
    {'l', "get_level", ShareCommand::kGetLevel, Kind::kGet, 1, {"", ""}},
    {'u', "get_func", ShareCommand::kGetFunc, Kind::kGet, 1, {"", ""}},
    {'U', "set_func", ShareCommand::kSetFunc, Kind::kSet, 2, {"", ""}},
    {'\0', "chk_vfo", ShareCommand::kCheckVfo, Kind::kGet, 0, {"ChkVFO", ""}},
    {'\0', "dump_state", ShareCommand::kDumpState, Kind::kGet, 0, {"", ""}},
    {'\0', "get_powerstat", ShareCommand::kGetPowerStat, Kind::kGet, 0, {"Power Status", ""}},
    // rigctld closes even the short answer of this get with its code.
    {'\0', "get_lock_mode", ShareCommand::kGetLockMode, Kind::kSet, 0, {"Locked", ""}},
    {'\0',
     "get_vfo_info",
     ShareCommand::kGetVfoInfo,
     Kind::kGet,
     1,
     {"Freq", "Mode", "Width", "Split", "SatMode"}},
    {'\0', "get_rig_info", ShareCommand::kGetRigInfo, Kind::kGet, 0, {}},
    {'\0', "get_vfo_list", ShareCommand::kGetVfoList, Kind::kGet, 0, {"VFOs"}},
    {'\0', "get_modes", ShareCommand::kGetModes, Kind::kGet, 0, {"Modes"}},
    {'1', "dump_caps", ShareCommand::kDumpCaps, Kind::kSet, 0, {}},
    {'G', "vfo_op", ShareCommand::kVfoOp, Kind::kSet, 1, {"Mem/VFO Op"}},
    {'q', "quit", ShareCommand::kQuit, Kind::kGet, 0, {"", ""}},
    {'Q', "quit", ShareCommand::kQuit, Kind::kGet, 0, {"", ""}},
});

// Flag byte 1: bit 0 split, bit 7 transmitting.
constexpr uint8_t kFlag1Split = 0x01;
constexpr uint8_t kFlag1Transmit = 0x80;

// Record byte 5: bit 0 the TX clarifier, bit 1 the RX clarifier.
constexpr uint8_t kTxClarifierBit = 0x01;
constexpr uint8_t kRxClarifierBit = 0x02;
// The clarifier reaches 9.99 kHz either way.
constexpr int kMaxClarifierHz = 9'990;

constexpr std::string_view kLevelStrength = "STRENGTH";
constexpr std::string_view kFuncLock = "LOCK";

const CommandRow* FindCommand(std::string_view word) {
  for (const CommandRow& row : kCommands) {
    const bool by_long = word.size() > 1 && word[0] == '\\' && word.substr(1) == row.long_name;
    const bool by_short = word.size() == 1 && row.short_name != '\0' && word[0] == row.short_name;
    if (by_long || by_short) return &row;
  }
  return nullptr;
}

// Separators a request may start with to ask for the long answer.
constexpr std::string_view kExtendedMarks = "+;|,";

std::optional<double> Number(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<ShareVfo> VfoNamed(std::string_view name, const ShareSession& session) {
  if (name == "VFOA" || name == "Main" || name == "MainA") return ShareVfo::kA;
  if (name == "VFOB" || name == "Sub" || name == "MainB") return ShareVfo::kB;
  if (name == "currVFO") return session.vfo;
  return std::nullopt;
}

std::string_view VfoName(ShareVfo vfo) { return vfo == ShareVfo::kA ? "VFOA" : "VFOB"; }

Vfo RadioVfo(ShareVfo vfo) { return vfo == ShareVfo::kA ? Vfo::kMain : Vfo::kSub; }

const std::optional<VfoReading>& ReadingOf(const RigReadings& readings, ShareVfo vfo) {
  return vfo == ShareVfo::kA ? readings.main : readings.sub;
}

struct Reply {
  std::vector<std::string> values;
  int code = kReplyOk;
  std::vector<Frame> frames;
};

Reply Fail(int code) {
  Reply reply;
  reply.code = code;
  return reply;
}

Reply Values(std::vector<std::string> values) {
  Reply reply;
  reply.values = std::move(values);
  return reply;
}

Reply Frames(std::vector<Frame> frames) {
  Reply reply;
  reply.frames = std::move(frames);
  return reply;
}

std::optional<int64_t> FrequencyArg(std::string_view text) {
  const std::optional<double> hz = Number(text);
  if (!hz || *hz < kMinFreqHz || *hz > kMaxFreqHz) return std::nullopt;
  // The radio tunes in 10 Hz steps; what lies between goes down to the step below, as Hamlib's
  // own backend for this radio sends it.
  return static_cast<int64_t>(std::floor(*hz / 10.0));
}

Reply SetModeReply(const ShareRequest& request, ShareVfo share_vfo) {
  const std::optional<double> width = Number(request.args[1]);
  if (!width) return Fail(kReplyInvalid);
  std::optional<std::vector<Frame>> frames =
      ShareModeFrames(request.args[0], *width, RadioVfo(share_vfo));
  return frames ? Frames(std::move(*frames)) : Fail(kReplyInvalid);
}

// The clarifier holds one offset for receive (RIT) and transmit (XIT): a value sets the offset
// and switches that side on, 0 switches it off and leaves the offset.
Reply SetClarifierReply(const ShareRequest& request, ShareVfo share_vfo) {
  const std::optional<double> hz = Number(request.args[0]);
  if (!hz || std::abs(*hz) > kMaxClarifierHz) return Fail(kReplyInvalid);
  const bool rit = request.command == ShareCommand::kSetRit;
  const int offset_10hz = static_cast<int>(std::trunc(*hz / 10.0));
  const bool on = *hz != 0;
  const uint8_t code =
      rit ? (on ? kClarifierRxOn : kClarifierRxOff) : (on ? kClarifierTxOn : kClarifierTxOff);
  const bool sub = share_vfo == ShareVfo::kB;
  const auto on_vfo = [sub](Frame frame) {
    if (sub) frame[4] = opcode::kSubClarifier;
    return frame;
  };
  Reply reply = Frames({on_vfo(Clarifier(code))});
  if (on) reply.frames.push_back(on_vfo(ClarifierOffset(offset_10hz)));
  return reply;
}

Reply SetSplitReply(const ShareRequest& request, const ShareSession& session) {
  const std::optional<double> on = Number(request.args[0]);
  const std::optional<ShareVfo> tx_vfo = VfoNamed(request.args[1], session);
  if (!on || (*on != 0 && *on != 1) || !tx_vfo) return Fail(kReplyInvalid);
  // In split the radio transmits on its sub VFO, and only there, whichever VFO is named (rigctld
  // takes any); `s` then says VFOB, where the radio transmits.
  return Frames({Split(*on == 1)});
}

// The VFO a request names; rigctld takes a name it does not know for the current VFO.
ShareVfo VfoOrCurrent(std::string_view name, const ShareSession& session) {
  return VfoNamed(name, session).value_or(session.vfo);
}

bool InSplit(const RigReadings& readings) { return (readings.flags->flag1 & kFlag1Split) != 0; }

// The operations Hamlib names; of them the radio has frames for copying VFO A to B, swapping
// the two (which is also how it goes over to the other VFO), the 10 Hz step of the main VFO and
// starting the antenna tuner.
constexpr auto kHamlibVfoOps =
    std::to_array<std::string_view>({"CPY", "XCHG", "FROM_VFO", "TO_VFO", "MCL", "UP", "DOWN",
                                     "BAND_UP", "BAND_DOWN", "LEFT", "RIGHT", "TUNE", "TOGGLE"});

Reply VfoOpReply(std::string_view op, const RigReadings& readings) {
  if (op == "CPY") return Frames({CopyAToB()});
  if (op == "XCHG" || op == "TOGGLE") return Frames({SwapVfos()});
  if (op == "UP") return Frames({FineStep(Direction::kUp)});
  if (op == "DOWN") return Frames({FineStep(Direction::kDown)});
  if (op == "TUNE") {
    // The tuner tunes on a carrier: refused, as PTT is, while the program tunes the radio.
    return readings.keying_refused ? Fail(kReplyInvalid) : Frames({TunerStart()});
  }
  const bool named =
      std::find(kHamlibVfoOps.begin(), kHamlibVfoOps.end(), op) != kHamlibVfoOps.end();
  return Fail(named ? kReplyNotAvailable : kReplyInvalid);
}

// A set's status as Hamlib reads it: any whole number, all but 0 meaning on.
std::optional<bool> Status(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value != 0;
}

Reply Answer(const ShareRequest& request, ShareSession& session, const RigReadings& readings) {
  const auto vfo_reading = [&](ShareVfo vfo) -> const VfoReading& {
    return *ReadingOf(readings, vfo);
  };
  switch (request.command) {
    case ShareCommand::kNone:
    case ShareCommand::kUnknown:
    case ShareCommand::kDumpState:
    case ShareCommand::kDumpCaps:
    case ShareCommand::kGetModes:
    case ShareCommand::kGetRigInfo:
    case ShareCommand::kQuit:
      break;
    case ShareCommand::kGetFreq:
      return Values({std::to_string(vfo_reading(session.vfo).freq_10hz * 10)});
    case ShareCommand::kGetSplitFreq: {
      // Without split there is no transmit frequency of its own: rigctld says 0.
      return Values(
          {InSplit(readings) ? std::to_string(vfo_reading(ShareVfo::kB).freq_10hz * 10) : "0"});
    }
    case ShareCommand::kSetFreq:
    case ShareCommand::kSetSplitFreq: {
      const std::optional<int64_t> freq_10hz = FrequencyArg(request.args[0]);
      if (!freq_10hz) return Fail(kReplyInvalid);
      const ShareVfo vfo = request.command == ShareCommand::kSetFreq ? session.vfo : ShareVfo::kB;
      return Frames({SetFrequency(RadioVfo(vfo), *freq_10hz)});
    }
    case ShareCommand::kGetMode: {
      const VfoReading& vfo = vfo_reading(session.vfo);
      return Values({ShareModeName(vfo), std::to_string(SharePassbandHz(vfo))});
    }
    case ShareCommand::kSetMode:
      return SetModeReply(request, session.vfo);
    case ShareCommand::kGetSplitMode: {
      // In split the radio transmits with the sub VFO's mode.
      const VfoReading& vfo = vfo_reading(ShareVfo::kB);
      return Values({ShareModeName(vfo), std::to_string(SharePassbandHz(vfo))});
    }
    case ShareCommand::kSetSplitMode:
      return SetModeReply(request, ShareVfo::kB);
    case ShareCommand::kGetRit:
    case ShareCommand::kGetXit: {
      const VfoReading& vfo = vfo_reading(session.vfo);
      const uint8_t bit =
          request.command == ShareCommand::kGetRit ? kRxClarifierBit : kTxClarifierBit;
      return Values({std::to_string((vfo.clarifier & bit) != 0 ? vfo.offset_10hz * 10 : 0)});
    }
    case ShareCommand::kSetRit:
    case ShareCommand::kSetXit:
      return SetClarifierReply(request, session.vfo);
    case ShareCommand::kGetLevel: {
      // The S-meter as the meter box shows it.
      const std::optional<int> db =
          request.args[0] == kLevelStrength ? MeterStrengthDb(*readings.meter) : std::nullopt;
      return db ? Values({std::to_string(*db)}) : Fail(kReplyInvalid);
    }
    case ShareCommand::kGetFunc: {
      if (request.args[0] != kFuncLock) return Fail(kReplyInvalid);
      const DecodedFlags flags =
          DecodeFlags(readings.flags->flag1, readings.flags->flag2, readings.flags->flag3);
      const bool locked = session.vfo == ShareVfo::kA ? flags.main_lock : flags.sub_lock;
      return Values({locked ? "1" : "0"});
    }
    case ShareCommand::kSetFunc: {
      if (request.args[0] != kFuncLock) return Fail(kReplyNotAvailable);
      const std::optional<bool> on = Status(request.args[1]);
      if (!on) return Fail(kReplyInvalid);
      return Frames({DialLock(RadioVfo(session.vfo), *on)});
    }
    case ShareCommand::kGetVfoInfo: {
      const VfoReading& vfo = vfo_reading(VfoOrCurrent(request.args[0], session));
      return Values({std::to_string(vfo.freq_10hz * 10), ShareModeName(vfo),
                     std::to_string(SharePassbandHz(vfo)), InSplit(readings) ? "1" : "0", "0"});
    }
    case ShareCommand::kGetVfoList:
      return Values({"VFOA VFOB "});
    case ShareCommand::kVfoOp:
      return VfoOpReply(request.args[0], readings);
    case ShareCommand::kGetVfo:
      return Values({std::string(VfoName(session.vfo))});
    case ShareCommand::kSetVfo: {
      // The radio takes frequency and mode for either VFO directly, so choosing one sends
      // nothing: it says which VFO this client's later requests address.
      const std::optional<ShareVfo> vfo = VfoNamed(request.args[0], session);
      if (!vfo) return Fail(kReplyInvalid);
      session.vfo = *vfo;
      return Reply();
    }
    case ShareCommand::kGetPtt:
      return Values({(readings.flags->flag1 & kFlag1Transmit) != 0 ? "1" : "0"});
    case ShareCommand::kSetPtt: {
      // 1 is PTT on; 2 and 3 (on by microphone, on by data) are the same to this radio.
      const std::optional<double> ptt = Number(request.args[0]);
      if (!ptt || *ptt < 0 || *ptt > 3 || *ptt != std::floor(*ptt)) return Fail(kReplyInvalid);
      if (*ptt != 0 && readings.keying_refused) return Fail(kReplyInvalid);
      return Frames({Transmit(*ptt != 0)});
    }
    case ShareCommand::kGetSplitVfo: {
      const bool split = InSplit(readings);
      return Values({split ? "1" : "0", std::string(VfoName(split ? ShareVfo::kB : session.vfo))});
    }
    case ShareCommand::kSetSplitVfo:
      return SetSplitReply(request, session);
    case ShareCommand::kCheckVfo:
      // 0: requests carry no VFO argument; the client chooses with V.
      return Values({"0"});
    case ShareCommand::kGetPowerStat:
      return Values({"1"});  // the radio answers, so it is on
    case ShareCommand::kGetLockMode:
      // Hamlib's client asks before it sets a mode; a mode is never locked here.
      return Values({"0"});
  }
  return Fail(kReplyNotAvailable);
}

// Lays the answer out as rigctld does: values alone, a set's plain "RPRT 0"; or in the long
// form the command's name (with a set's arguments), each value named, and the code.
std::string Layout(const ShareRequest& request, const CommandRow* row, const Reply& reply) {
  const bool is_set = row != nullptr && row->kind == Kind::kSet;
  std::vector<std::string> lines;
  if (!request.extended) {
    lines = reply.values;
    if (is_set || reply.code != kReplyOk || reply.values.empty()) {
      lines.push_back("RPRT " + std::to_string(reply.code));
    }
  } else if (row == nullptr) {
    lines.push_back("RPRT " + std::to_string(reply.code));
  } else if (request.command == ShareCommand::kCheckVfo) {
    lines.push_back("ChkVFO: " + reply.values.front());
  } else {
    std::string head = std::string(row->long_name) + ":";
    for (const std::string& arg : request.args) head += " " + arg;
    lines.push_back(head);
    for (size_t i = 0; i < reply.values.size() && i < row->value_names.size(); ++i) {
      const std::string_view name = row->value_names[i];
      lines.push_back(name.empty() ? reply.values[i] : std::string(name) + ": " + reply.values[i]);
    }
    lines.push_back("RPRT " + std::to_string(reply.code));
  }
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += request.separator;
    text += lines[i];
  }
  return text + "\n";
}

// The CRC-32 of zlib and Ethernet, with which the rig information marks its text.
uint32_t Crc32(std::string_view text) {
  constexpr uint32_t kPolynomial = 0xEDB88320;
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : text) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? kPolynomial : 0);
  }
  return ~crc;
}

// Both VFOs, split and the radio in the lines of Hamlib's rig information (its text version
// 20210506 1.0.0), ending in the CRC of what comes before it. The radio receives on VFO A and
// transmits there, or on VFO B in split.
std::string RigInfo(const RigReadings& readings) {
  const bool split = InSplit(readings);
  const auto vfo_line = [](std::string_view name, const VfoReading& vfo, bool rx, bool tx) {
    return "VFO=" + std::string(name) + " Freq=" + std::to_string(vfo.freq_10hz * 10) +
           " Mode=" + ShareModeName(vfo) + " Width=" + std::to_string(SharePassbandHz(vfo)) +
           " RX=" + (rx ? "1" : "0") + " TX=" + (tx ? "1" : "0") + "\n";
  };
  std::string text = vfo_line("VFOA", *readings.main, true, !split) +
                     vfo_line("VFOB", *readings.sub, false, split) +
                     "Split=" + (split ? "1" : "0") +
                     " SatMode=0\nRig=FT-1000D\nApp=pelmo\nVersion=20210506 1.0.0\n";
  std::array<char, 16> crc{};
  std::snprintf(crc.data(), crc.size(), "0x%08x", Crc32(text));
  return text + "CRC=" + crc.data() + "\n";
}

const CommandRow* RowOf(ShareCommand command) {
  for (const CommandRow& row : kCommands) {
    if (row.command == command) return &row;
  }
  return nullptr;
}

}  // namespace

ShareParse NextShareRequest(std::string_view input, bool ended) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  const auto skip_blanks = [&](size_t pos) {
    while (pos < input.size() && blank(input[pos])) ++pos;
    return pos;
  };
  // The end of the word at pos; npos while more of it may still come.
  const auto word_end = [&](size_t pos) {
    while (pos < input.size() && !blank(input[pos])) ++pos;
    return pos < input.size() || ended ? pos : std::string_view::npos;
  };
  size_t pos = skip_blanks(0);
  if (pos == input.size()) {
    ShareParse blanks;
    blanks.request.command = ShareCommand::kNone;
    blanks.consumed = pos;
    return blanks;
  }
  ShareRequest request;
  if (kExtendedMarks.find(input[pos]) != std::string_view::npos) {
    request.extended = true;
    request.separator = input[pos] == '+' ? '\n' : input[pos];
    pos = skip_blanks(pos + 1);
    if (pos == input.size()) return {};
  }
  size_t end = input[pos] == '\\' ? word_end(pos) : pos + 1;
  if (end == std::string_view::npos) return {};
  const CommandRow* row = FindCommand(input.substr(pos, end - pos));
  std::vector<std::string> args;
  for (size_t i = 0; row != nullptr && i < row->arg_count; ++i) {
    pos = skip_blanks(end);
    if (pos == input.size()) return {};
    end = word_end(pos);
    if (end == std::string_view::npos) return {};
    args.emplace_back(input.substr(pos, end - pos));
  }
  // Requests are printable ASCII; anything else is no request (and is never echoed back in a
  // long answer).
  const auto printable = [](char c) { return c > 0x20 && c < 0x7F; };
  const bool garbage = !std::all_of(args.begin(), args.end(), [&](const std::string& arg) {
    return std::all_of(arg.begin(), arg.end(), printable);
  });
  if (row == nullptr || garbage) {
    // What this endpoint does not know cannot be split into its values: its line goes with it.
    const size_t newline = input.find('\n', pos);
    if (newline == std::string_view::npos && !ended) return {};
    request.command = ShareCommand::kUnknown;
    return {request, newline == std::string_view::npos ? input.size() : newline + 1};
  }
  request.command = row->command;
  request.args = std::move(args);
  return {request, end};
}

bool NeedsRadio(const ShareRequest& request) {
  switch (request.command) {
    case ShareCommand::kNone:
    case ShareCommand::kUnknown:
    case ShareCommand::kCheckVfo:
    case ShareCommand::kDumpState:
    case ShareCommand::kDumpCaps:
    case ShareCommand::kGetVfoList:
    case ShareCommand::kGetModes:
    case ShareCommand::kQuit:
      return false;
    default:
      return true;
  }
}

ReadingNeeds NeedsOf(const ShareRequest& request, const ShareSession& session) {
  const bool on_main = session.vfo == ShareVfo::kA;
  switch (request.command) {
    case ShareCommand::kGetFreq:
    case ShareCommand::kGetMode:
    case ShareCommand::kGetRit:
    case ShareCommand::kGetXit:
      return {.main = on_main, .sub = !on_main};
    case ShareCommand::kGetSplitMode:
      return {.sub = true};
    case ShareCommand::kGetLevel:
      return {.meter = request.args[0] == kLevelStrength};
    case ShareCommand::kGetFunc:
      return {.flags = request.args[0] == kFuncLock};
    case ShareCommand::kGetSplitFreq:
      return {.sub = true, .flags = true};
    case ShareCommand::kGetPtt:
    case ShareCommand::kGetSplitVfo:
      return {.flags = true};
    case ShareCommand::kGetVfoInfo: {
      const bool main = VfoOrCurrent(request.args[0], session) == ShareVfo::kA;
      return {.main = main, .sub = !main, .flags = true};
    }
    case ShareCommand::kGetRigInfo:
      return {.main = true, .sub = true, .flags = true};
    default:
      return {};
  }
}

bool TakenWhileTheProgramTunes(std::span<const Frame> frames) {
  return std::all_of(frames.begin(), frames.end(),
                     [](const Frame& frame) { return frame == Transmit(false); });
}

ShareAnswer AnswerShareRequest(const ShareRequest& request, ShareSession& session,
                               const RigReadings& readings) {
  const CommandRow* row = RowOf(request.command);
  ShareAnswer answer;
  if (request.command == ShareCommand::kNone) return answer;
  if (!readings.radio_ready && NeedsRadio(request)) {
    answer.text = Layout(request, row, Fail(kReplyIoError));
    return answer;
  }
  if (request.command == ShareCommand::kDumpState) {
    answer.text = request.extended ? "dump_state:\n" + std::string(ShareDumpState()) + "RPRT 0\n"
                                   : std::string(ShareDumpState());
    return answer;
  }
  if (request.command == ShareCommand::kDumpCaps) {
    answer.text =
        (request.extended ? "dump_caps:\n" : "") + std::string(ShareDumpCaps()) + "RPRT 0\n";
    return answer;
  }
  if (request.command == ShareCommand::kGetModes) {
    answer.text = request.extended
                      ? "get_modes:\nModes: " + std::string(ShareModeList()) + "RPRT 0\n"
                      : std::string(ShareModeList());
    return answer;
  }
  if (request.command == ShareCommand::kQuit) {
    answer.text = Layout(request, row, Reply());
    answer.close = true;
    return answer;
  }
  const ReadingNeeds needs = NeedsOf(request, session);
  const bool missing = (needs.main && !readings.main) || (needs.sub && !readings.sub) ||
                       (needs.flags && !readings.flags) || (needs.meter && !readings.meter);
  // The caller reads what is needed first; without it there is nothing true to say.
  if (!missing && request.command == ShareCommand::kGetRigInfo) {
    const std::string info = RigInfo(readings);
    answer.text = request.extended ? "get_rig_info:\n" + info + "\nRPRT 0\n" : info + "\n";
    return answer;
  }
  Reply reply = missing ? Fail(kReplyNotAvailable) : Answer(request, session, readings);
  if (readings.keying_refused && !TakenWhileTheProgramTunes(reply.frames)) {
    reply = Fail(kReplyInvalid);
  }
  answer.text = Layout(request, row, reply);
  answer.frames = reply.frames;
  return answer;
}

}  // namespace pelmo
