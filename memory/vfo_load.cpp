#include "memory/vfo_load.h"

#include <optional>

namespace pelmo {

namespace {

// The pause between the first clarifier clear and the other clarifier commands (main form).
constexpr auto kClarifierPause = EmptyCount(1000);

// Byte 9 above 127 marks the other variant of RTTY (upper side) and PKT (FM); exactly 127 is
// neither and sends no mode.
constexpr uint8_t kVariantMarker = 128;

// The filter codes that the mode code for CW narrow (500 Hz) stands for; the others go with CW
// wide (2.4 kHz).
constexpr uint8_t kCwNarrowFilters[] = {2, 3};

bool CwNarrowFilter(uint8_t filter_code) {
  for (const uint8_t code : kCwNarrowFilters) {
    if (code == filter_code) return true;
  }
  return false;
}

// The mode code that selects the record's mode and variant (main VFO values), or none for the
// bytes the table does not know.
std::optional<uint8_t> ModeCodeOfRecord(uint8_t mode_byte, uint8_t filter_byte) {
  const auto by_variant = [&](Mode below, Mode above) -> std::optional<uint8_t> {
    if (filter_byte == 127) return std::nullopt;
    return static_cast<uint8_t>(filter_byte > 127 ? above : below);
  };
  switch (mode_byte) {
    case 0:
    case 1:
      return mode_byte;
    case 2:
      return static_cast<uint8_t>(CwNarrowFilter(filter_byte % kVariantMarker) ? Mode::kCwNarrow
                                                                               : Mode::kCwWide);
    case 3:
      if (filter_byte == 0) return static_cast<uint8_t>(Mode::kAmWide);
      if (filter_byte == 4) return static_cast<uint8_t>(Mode::kAmNarrow);
      return std::nullopt;
    case 4:
      return static_cast<uint8_t>(Mode::kFm);
    case 5:
      return by_variant(Mode::kRttyLsb, Mode::kRttyUsb);
    case 6:
      return by_variant(Mode::kPktLsb, Mode::kPktFm);
    default:
      return std::nullopt;
  }
}

// The modes whose filter the record's byte 9 chooses among 2.4 kHz, 2.0 kHz, 500 Hz and 250 Hz:
// the mode command alone leaves them with whatever filter the VFO had (or, in CW, with the one
// the mode code names), so the filter follows it. AM and FM have their filter in the mode code.
bool FilterFollowsMode(uint8_t mode_byte) {
  switch (mode_byte) {
    case 0:  // LSB
    case 1:  // USB
    case 2:  // CW
    case 5:  // RTTY
    case 6:  // PKT
      return true;
    default:
      return false;
  }
}

// The two clarifier codes that set the receive and transmit clarifier as byte 5 has them (bit 0
// transmit, bit 1 receive), in the order the radio takes them; none for a byte 5 above 15.
std::optional<std::array<uint8_t, 2>> ClarifierSwitchCodes(uint8_t switches) {
  if (switches > 15) return std::nullopt;
  switch (switches & 3) {
    case 0:
      return std::array<uint8_t, 2>{kClarifierRxOff, kClarifierTxOff};
    case 1:
      return std::array<uint8_t, 2>{kClarifierRxOff, kClarifierTxOn};
    case 2:
      return std::array<uint8_t, 2>{kClarifierTxOff, kClarifierRxOn};
    default:
      return std::array<uint8_t, 2>{kClarifierRxOn, kClarifierTxOn};
  }
}

// Bits 2 and 3 of byte 5: plus and minus shift. 12 to 15 (both) send no repeater command.
std::optional<RepeaterShift> RepeaterShiftOfRecord(uint8_t switches) {
  if (switches <= 3) return RepeaterShift::kSimplex;
  if (switches <= 7) return RepeaterShift::kPlus;
  if (switches <= 11) return RepeaterShift::kMinus;
  return std::nullopt;
}

Frame ClarifierFor(Vfo vfo, uint8_t code) {
  return vfo == Vfo::kSub ? SubClarifier(code) : Clarifier(code);
}

}  // namespace

VfoLoadFrames LoadRecordFrames(const MemoryChannelRecord& record, Vfo vfo) {
  VfoLoadFrames out;
  std::vector<Frame>& first = out.before_pause;
  first.push_back(SetFrequency(vfo, RecordFrequency10Hz(record)));
  if (const auto mode = ModeCodeOfRecord(ModeByte(record), FilterByte(record))) {
    first.push_back(SetMode(SubVfoMarker(*mode, vfo)));
    if (FilterFollowsMode(ModeByte(record))) {
      // Byte 4 of 128 or more would address the sub VFO's filter: only the filter code itself
      // (without the RTTY and PKT variant mark) goes out, with the sub VFO's marker where the
      // sub VFO is meant.
      first.push_back(SetBandwidth(SubVfoMarker(FilterByte(record) % kVariantMarker, vfo)));
    }
  }
  std::vector<Frame>& rest = vfo == Vfo::kMain ? out.after_pause : out.before_pause;
  if (vfo == Vfo::kMain) first.push_back(ClearClarifier());
  for (const uint8_t code : {kClarifierOffset, kClarifierRxOff, kClarifierTxOff}) {
    rest.push_back(ClarifierFor(vfo, code));
  }
  if (const auto codes = ClarifierSwitchCodes(Switches(record))) {
    for (const uint8_t code : *codes) rest.push_back(ClarifierFor(vfo, code));
  }
  if (const auto shift = RepeaterShiftOfRecord(Switches(record))) {
    rest.push_back(RepeaterOffset(RepeaterOffsetCode(*shift, vfo)));
  }
  if (vfo == Vfo::kMain) {
    // Offsets beyond the four digits of the command come only from corrupt bytes: none is sent.
    const int offset = RecordOffset10Hz(record);
    if (offset >= -kMaxClarifierOffset10Hz && offset <= kMaxClarifierOffset10Hz) {
      rest.push_back(ClarifierOffset(offset));
    }
  }
  return out;
}

void LoadRecordIntoVfo(Session& session, const MemoryChannelRecord& record, Vfo vfo) {
  const VfoLoadFrames frames = LoadRecordFrames(record, vfo);
  for (const Frame& frame : frames.before_pause) session.link().Send(frame);
  if (vfo == Vfo::kMain) {
    // The gap belongs at the radio, after the first clear has arrived there.
    session.link().WaitUntilSent();
    session.console().Pause(kClarifierPause);
  }
  for (const Frame& frame : frames.after_pause) session.link().Send(frame);
}

}  // namespace pelmo
