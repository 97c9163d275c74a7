/*
 * Carries out five-byte CAT frames on a RadioState and builds the reply bytes for the requests
 * that have an answer. HandleFrame switches on the opcode in the frame's last byte, checks the
 * parameters and edits the state; a parameter outside its range mostly leaves things as they were.
 * Frequencies are counted in steps of 10 Hz throughout. Memory channels are kept as 16-byte
 * records, so RecordFromVfo and VfoFromRecord convert on each store and recall. Edits to the main
 * display go through TunedMain, which chooses between VFO A and the recalled channel's copy.
 */
#include "sim/radio_model.h"

#include <algorithm>
#include <utility>

namespace pelmo::sim {
namespace {

// The radio tunes from 100 kHz to just below 30 MHz; it ignores a frequency outside that.
constexpr uint32_t kMinFreq10Hz = 10000;
constexpr uint32_t kMaxFreq10Hz = 2999999;
// The clarifier reaches 9.99 kHz either way.
constexpr int kMaxOffset10Hz = 999;
// How long the tuner takes. pelmo does not poll for up to 4.5 s after starting it, so a
// shorter run would never show TUNE on its screen.
constexpr double kTuneSeconds = 8;

namespace op {
constexpr uint8_t kSplit = 0x01;
constexpr uint8_t kRecallMemory = 0x02;
constexpr uint8_t kWriteMemory = 0x03;
constexpr uint8_t kDialLock = 0x04;
constexpr uint8_t kSwapVfos = 0x05;
constexpr uint8_t kMemoryToVfo = 0x06;
constexpr uint8_t kStepUp = 0x07;
constexpr uint8_t kStepDown = 0x08;
constexpr uint8_t kClarifier = 0x09;
constexpr uint8_t kMainFrequency = 0x0A;
constexpr uint8_t kMode = 0x0C;
constexpr uint8_t kPacing = 0x0E;
constexpr uint8_t kTransmit = 0x0F;
constexpr uint8_t kStatusUpdate = 0x10;
constexpr uint8_t kMemoryFunctions = 0x81;
constexpr uint8_t kTunerStart = 0x82;
constexpr uint8_t kDual = 0x83;
constexpr uint8_t kRepeaterOffset = 0x84;
constexpr uint8_t kCopyAToB = 0x85;
constexpr uint8_t kSubClarifier = 0x89;
constexpr uint8_t kSubFrequency = 0x8A;
constexpr uint8_t kBandwidth = 0x8C;
constexpr uint8_t kMemorySkip = 0x8D;
constexpr uint8_t kFineStep = 0x8E;
constexpr uint8_t kLoopStart = 0xE8;
constexpr uint8_t kReadMeter = 0xF7;
constexpr uint8_t kLevel = 0xF8;
constexpr uint8_t kReadFlags = 0xFA;
}  // namespace op

// The sizes here must match what HandleFrame builds for the same opcode and fourth byte, because
// AnswerBytes reads this table and never runs the command.
constexpr AnsweredRequest kAnsweredRequests[] = {
    {op::kStatusUpdate, 1, 1},                 // the current memory channel
    {op::kStatusUpdate, 2, kRecordBytes},      // the main VFO's record
    {op::kStatusUpdate, 3, 2 * kRecordBytes},  // main, then sub record
    {op::kStatusUpdate, 4, kRecordBytes},      // the record of the channel in byte 1
    {op::kReadMeter, std::nullopt, 5},
    {op::kReadFlags, std::nullopt, 5},
};

// Set in the fourth byte, this bit points a command at VFO B or the sub dial; the remaining bits
// carry the actual parameter.
constexpr uint8_t kSubMarker = 0x80;
constexpr uint8_t kFilterVariant = 0x80;  // RTTY upper side, PKT on FM
constexpr uint8_t kAmNarrowFilter = 4;

// What a mode code sets: the record's mode byte and, where the code names one, its filter.
struct ModeRow {
  uint8_t code;
  Mode mode;
  int filter;  // -1: the VFO keeps its bandwidth
  // ORed into the filter byte after the bandwidth code is settled.
  uint8_t variant;
};

// Code 7 has no row, so SetMode ignores it just as it does codes above 11.
constexpr ModeRow kModeCodes[] = {
    {0, Mode::kLsb, -1, 0},
    {1, Mode::kUsb, -1, 0},
    {2, Mode::kCw, 0, 0},
    {3, Mode::kCw, 2, 0},  // CW wide (2.4 kHz), narrow (500 Hz)
    {4, Mode::kAm, 0, 0},
    {5, Mode::kAm, kAmNarrowFilter, 0},
    {6, Mode::kFm, 0, 0},
    {8, Mode::kRtty, -1, 0},
    {9, Mode::kRtty, -1, kFilterVariant},
    {10, Mode::kPkt, -1, 0},
    {11, Mode::kPkt, -1, kFilterVariant},
};

struct BandEdges {
  uint32_t low_10hz;
  uint32_t high_10hz;
};

// The amateur bands the radio transmits on; anywhere else is general coverage (GEN).
constexpr BandEdges kAmateurBands[] = {
    {180000, 200000},   {350000, 400000},   {700000, 730000},
    {1010000, 1015000}, {1400000, 1435000}, {1806800, 1816800},
    {2100000, 2145000}, {2489000, 2499000}, {2800000, 2970000},
};

// Both band edges count as inside: 1435000 (14.350 MHz) is still amateur, 1435001 is general
// coverage.
bool GeneralCoverage(uint32_t freq_10hz) {
  return std::none_of(std::begin(kAmateurBands), std::end(kAmateurBands), [&](const BandEdges& b) {
    return freq_10hz >= b.low_10hz && freq_10hz <= b.high_10hz;
  });
}

// Decodes packed decimal whose least significant pair comes first, so it walks the bytes
// backwards. The bytes 00 95 41 01 give 1, 141, 14195 and then 1419500, which is 14.195 MHz. A
// nibble above 9 rejects the whole number. The longest input used here is four bytes, at most
// 99999999, which fits an int.
std::optional<int> BcdDigits(std::span<const uint8_t> bytes_low_first) {
  int value = 0;
  for (auto it = bytes_low_first.rbegin(); it != bytes_low_first.rend(); ++it) {
    const int high = *it >> 4;
    const int low = *it & 0x0F;
    if (high > 9 || low > 9) return std::nullopt;
    value = value * 100 + high * 10 + low;
  }
  return value;
}

// Takes a signed 64-bit value so that a step below zero reaches the clamp as a negative number
// instead of wrapping round to a huge unsigned one.
uint32_t ClampFreq(int64_t freq_10hz) {
  return static_cast<uint32_t>(std::clamp<int64_t>(freq_10hz, kMinFreq10Hz, kMaxFreq10Hz));
}

// The receiver's passband for the meter, from the mode and filter of the VFO.
uint32_t BandwidthHz(const VfoState& vfo) {
  // The variant bit shares the byte with the bandwidth code and has to go before the comparison:
  // 0x82 is code 2, 500 Hz.
  const uint8_t filter = vfo.filter & ~kFilterVariant;
  // FM and AM are settled before the switch because the filter codes there mean widths for the
  // other modes; FM ignores the filter altogether.
  if (vfo.mode == Mode::kFm) return 12000;
  if (vfo.mode == Mode::kAm) return filter == kAmNarrowFilter ? 2400 : 6000;
  switch (filter) {
    case 1:
      return 2000;
    case 2:
      return 500;
    case 3:
      return 250;
    default:
      return 2400;
  }
}

VfoState Channel(uint32_t freq_10hz, Mode mode, uint8_t filter = 0) {
  return VfoState{.freq_10hz = freq_10hz, .mode = mode, .filter = filter};
}

}  // namespace

// Byte 0 stays 0, which marks the record as filled, and bytes 9 to 15 stay 0 too, so a freshly
// built record carries no skip mark. The frequency is stored high byte first: 1419500 becomes 15
// A8 EC in hex.
DataRecord RecordFromVfo(const VfoState& vfo) {
  DataRecord record{};
  record[1] = static_cast<uint8_t>(vfo.freq_10hz >> 16);
  record[2] = static_cast<uint8_t>(vfo.freq_10hz >> 8);
  record[3] = static_cast<uint8_t>(vfo.freq_10hz);
  record[4] = static_cast<uint8_t>((vfo.tx_clarifier ? 1 : 0) | (vfo.rx_clarifier ? 2 : 0) |
                                   (vfo.shift == RepeaterShift::kPlus ? 4 : 0) |
                                   (vfo.shift == RepeaterShift::kMinus ? 8 : 0));
  // A negative offset is stored as 16-bit two's complement, high byte first: -100 (1 kHz down)
  // becomes 65436, bytes FF 9C.
  const int offset =
      vfo.clarifier_offset_10hz < 0 ? 65536 + vfo.clarifier_offset_10hz : vfo.clarifier_offset_10hz;
  record[5] = static_cast<uint8_t>(offset >> 8);
  record[6] = static_cast<uint8_t>(offset);
  record[7] = static_cast<uint8_t>(vfo.mode);
  record[8] = vfo.filter;
  return record;
}

bool ChannelEmpty(const DataRecord& record) { return record[0] > 128; }

// The inverse of RecordFromVfo for the fields a VfoState has; the skip mark in byte 14 is not
// carried over. If both shift bits are set, plus wins.
std::optional<VfoState> VfoFromRecord(const DataRecord& record) {
  if (ChannelEmpty(record)) return std::nullopt;
  VfoState vfo;
  vfo.freq_10hz = (uint32_t{record[1]} << 16) | (uint32_t{record[2]} << 8) | record[3];
  vfo.tx_clarifier = (record[4] & 1) != 0;
  vfo.rx_clarifier = (record[4] & 2) != 0;
  vfo.shift = (record[4] & 4)   ? RepeaterShift::kPlus
              : (record[4] & 8) ? RepeaterShift::kMinus
                                : RepeaterShift::kSimplex;
  const int offset = record[5] * 256 + record[6];
  // Positive offsets end at 999, so a larger stored value is read as a negative one: 65436 turns
  // back into -100.
  vfo.clarifier_offset_10hz = offset > kMaxOffset10Hz ? offset - 65536 : offset;
  // A mode byte above the last enumerator falls back to USB, so the cast cannot produce a Mode
  // without a name.
  vfo.mode =
      record[7] <= static_cast<uint8_t>(Mode::kPkt) ? static_cast<Mode>(record[7]) : Mode::kUsb;
  vfo.filter = record[8];
  return vfo;
}

RadioState StartState() {
  RadioState state;
  state.vfo_a = Channel(1419500, Mode::kUsb);
  state.vfo_b = Channel(705000, Mode::kLsb);
  // The braces set byte 0 to the empty marker and leave the other 15 bytes zero.
  for (DataRecord& record : state.memories) record = DataRecord{kEmptyChannelByte};
  const std::pair<int, VfoState> filled[] = {
      {1, Channel(1425000, Mode::kUsb)},   {2, Channel(705000, Mode::kLsb)},
      {3, Channel(375000, Mode::kLsb)},    {4, Channel(1000000, Mode::kAm)},
      {5, Channel(1406000, Mode::kCw, 2)}, {6, Channel(2120000, Mode::kUsb)},
      {7, Channel(2840000, Mode::kUsb)},   {8, Channel(1408000, Mode::kRtty, kFilterVariant)},
      {9, Channel(2960000, Mode::kFm)},    {12, Channel(1500000, Mode::kAm, kAmNarrowFilter)},
  };
  // Channel numbers count from 1 and the array from 0. This replaces whole records, so the skip
  // mark below has to be set after it.
  for (const auto& [channel, vfo] : filled) state.memories[channel - 1] = RecordFromVfo(vfo);
  state.memories[9 - 1][14] = kSkipMark;  // the 10 m repeater is left out of memory scans
  // Gives memory_tune a usable frequency and mode before any channel has been recalled.
  state.memory_tune = state.vfo_a;
  return state;
}

RadioModel::RadioModel(uint32_t seed, RadioState state) : state_(state), band_(seed) {}

// Returns the state the main display shows, for a command about to change it. In memory mode it
// first switches to memory tune, so calling it is itself a change of state. The edit then lands in
// memory_tune, and the stored channel keeps its contents until a write command replaces them.
VfoState& RadioModel::TunedMain() {
  // Touching the main display of a recalled channel tunes a copy, as the dial does.
  if (state_.dial_mode == DialMode::kMemory) state_.dial_mode = DialMode::kMemoryTune;
  return state_.main();
}

void RadioModel::MoveMain(int delta_10hz) {
  VfoState& main = TunedMain();
  // Steps stop at the tuning limits: 100 kHz down from 150 kHz (15000) would be 5000 and ends at
  // 10000.
  main.freq_10hz = ClampFreq(int64_t{main.freq_10hz} + delta_10hz);
}

// Applies a row of kModeCodes to the VFO; an unknown code changes nothing. The old variant bit is
// dropped first, so it cannot survive into a mode without one. With filter code 2 set, mode code
// 11 gives PKT with filter 0x82, and a later code 1 gives USB with filter 2.
void RadioModel::SetMode(VfoState& vfo, uint8_t mode_code) {
  const auto* row = std::find_if(std::begin(kModeCodes), std::end(kModeCodes),
                                 [&](const ModeRow& r) { return r.code == mode_code; });
  if (row == std::end(kModeCodes)) return;
  uint8_t filter = vfo.filter & ~kFilterVariant;
  if (row->filter >= 0) {
    filter = static_cast<uint8_t>(row->filter);
  } else if (filter == kAmNarrowFilter) {
    filter = 0;  // the AM narrow filter has no meaning in the other modes
  }
  vfo.mode = row->mode;
  vfo.filter = filter | row->variant;
}

std::span<const AnsweredRequest> AnsweredRequests() { return kAnsweredRequests; }

// A row without a fourth byte matches on the opcode alone. A status request of an unlisted kind,
// say 5, matches no row and gives 0, in line with the empty reply from HandleFrame.
size_t AnswerBytes(const Frame& frame) {
  for (const AnsweredRequest& request : kAnsweredRequests) {
    if (request.opcode == frame[4] && (!request.byte4 || *request.byte4 == frame[3])) {
      return request.reply_bytes;
    }
  }
  return 0;
}

std::vector<uint8_t> RadioModel::HandleFrame(const Frame& frame, double now_s) {
  const uint8_t b1 = frame[0];
  const uint8_t b3 = frame[2];
  const uint8_t b4 = frame[3];
  const bool sub = (b4 & kSubMarker) != 0;
  // Turns channel numbers 1 to 99 into indexes 0 to 98. Channel 0 and numbers above 99 give no
  // index, and the commands that change a channel then do nothing.
  const auto channel_index = [](uint8_t channel) -> std::optional<size_t> {
    if (channel < 1 || channel > kMemoryChannels) return std::nullopt;
    return channel - 1;
  };

  switch (frame[4]) {
    case op::kSplit:
      if (b4 <= 1) state_.split = b4 == 1;
      break;
    case op::kRecallMemory:
      // Recalling an empty channel leaves the display, the mode and the current channel as they
      // were. A filled one is copied into memory_tune, which main() returns from then on.
      if (const auto index = channel_index(b4)) {
        if (const auto vfo = VfoFromRecord(state_.memories[*index])) {
          state_.memory_tune = *vfo;
          state_.dial_mode = DialMode::kMemory;
          state_.current_channel = static_cast<int>(*index);
        }
      }
      break;
    case op::kMemoryToVfo:
      // Not sent by pelmo; other CAT clients (Hamlib's "TO_VFO") copy a channel into VFO A.
      if (const auto index = channel_index(b4)) {
        if (const auto vfo = VfoFromRecord(state_.memories[*index])) {
          state_.vfo_a = *vfo;
          state_.dial_mode = DialMode::kVfo;
        }
      }
      break;
    case op::kWriteMemory:
      if (const auto index = channel_index(b4)) {
        if (b3 == 0) {
          // Stores what the main display shows, a tuned memory copy included. The record is built
          // anew, so a skip mark the channel had is cleared.
          state_.memories[*index] = RecordFromVfo(state_.main());
        } else if (b3 == 1) {
          state_.memories[*index] = DataRecord{kEmptyChannelByte};
          // When the erased channel is the one on the display, the display returns to VFO A rather
          // than keep showing a channel that no longer exists.
          if (state_.dial_mode != DialMode::kVfo &&
              state_.current_channel == static_cast<int>(*index)) {
            state_.dial_mode = DialMode::kVfo;
          }
        }
      }
      break;
    case op::kDialLock:
      // With the marker stripped, 0 and 1 unlock and lock the main dial, while 0x80 and 0x81 do
      // the same for the sub dial.
      if ((b4 & ~kSubMarker) <= 1)
        (sub ? state_.sub_dial_locked : state_.main_dial_locked) = b4 & 1;
      break;
    case op::kSwapVfos:
      if (b4 == 1) std::swap(state_.vfo_a, state_.vfo_b);
      break;
    case op::kStepUp:
    case op::kStepDown:
      if (b3 <= 1) {
        // In 10 Hz units these are 1 MHz and 100 kHz.
        const int step = b3 == 1 ? 100000 : 10000;
        MoveMain(frame[4] == op::kStepUp ? step : -step);
      }
      break;
    case op::kFineStep:
      // One unit, 10 Hz: 0 steps up and 1 steps down.
      if (b4 <= 1) MoveMain(b4 == 0 ? 1 : -1);
      break;
    case op::kClarifier:
    case op::kSubClarifier: {
      VfoState& vfo = frame[4] == op::kSubClarifier ? state_.vfo_b : TunedMain();
      switch (b4) {
        case 0:
        case 1:
          vfo.rx_clarifier = b4 == 1;
          break;
        // The high bit selects the transmit clarifier here, not the sub VFO; that choice is made
        // by the opcode.
        case 128:
        case 129:
          vfo.tx_clarifier = b4 == 129;
          break;
        case 255: {
          // The size is two packed decimal bytes, low pair first, and the third byte gives the
          // sign. Bytes 50 01 FF decode to 150 and set -150, which is 1.5 kHz down. Sizes above
          // 999 are cut to 999.
          const auto size = BcdDigits(std::span(frame).first(2));
          if (size && (b3 == 0x00 || b3 == 0xFF)) {
            const int offset = std::min(*size, kMaxOffset10Hz);
            vfo.clarifier_offset_10hz = b3 == 0xFF ? -offset : offset;
          }
          break;
        }
        default:
          break;
      }
      break;
    }
    case op::kMainFrequency:
    case op::kSubFrequency: {
      // The digits take up all four parameter bytes, leaving no room for the sub marker, so the
      // opcode picks the VFO.
      const auto freq = BcdDigits(std::span(frame).first(4));
      // A frequency out of range is ignored, whereas MoveMain clamps. The test for a failed decode
      // must come first, since *freq is valid only after it.
      if (!freq || *freq < static_cast<int>(kMinFreq10Hz) ||
          *freq > static_cast<int>(kMaxFreq10Hz)) {
        break;
      }
      if (frame[4] == op::kSubFrequency) {
        state_.vfo_b.freq_10hz = static_cast<uint32_t>(*freq);
      } else {
        // A typed frequency goes into VFO A and brings the main display back to it.
        state_.dial_mode = DialMode::kVfo;
        state_.vfo_a.freq_10hz = static_cast<uint32_t>(*freq);
      }
      break;
    }
    case op::kMode:
      SetMode(sub ? state_.vfo_b : TunedMain(), b4 & ~kSubMarker);
      break;
    case op::kBandwidth: {
      const uint8_t code = b4 & ~kSubMarker;
      if (code <= kAmNarrowFilter) {
        VfoState& vfo = sub ? state_.vfo_b : TunedMain();
        // Changes the bandwidth code and keeps the variant bit, so RTTY on the upper side stays
        // there when its filter changes.
        vfo.filter = static_cast<uint8_t>((vfo.filter & kFilterVariant) | code);
      }
      break;
    }
    case op::kRepeaterOffset: {
      const uint8_t code = b4 & ~kSubMarker;
      // The codes equal the enumerators of RepeaterShift, and the bound keeps the cast within
      // them.
      if (code <= 2) (sub ? state_.vfo_b : TunedMain()).shift = static_cast<RepeaterShift>(code);
      break;
    }
    case op::kTransmit:
      if (b4 <= 1) state_.transmit = b4 == 1;
      break;
    case op::kTunerStart:
      // Stores an end time instead of a flag, so nothing has to switch the tuner off; Tuning
      // compares with the clock. A second start while it runs counts the full time again.
      state_.tune_until_s = now_s + kTuneSeconds;
      break;
    case op::kDual:
      if (b4 <= 1) state_.dual = b4 == 1;
      break;
    case op::kCopyAToB:
      // Copies VFO A itself, even while the main display shows a memory channel.
      state_.vfo_b = state_.vfo_a;
      break;
    case op::kMemorySkip:
      if (const auto index = channel_index(b4); index && b3 <= 1) {
        state_.memories[*index][14] = b3 == 1 ? kSkipMark : 0;
      }
      break;
    case op::kStatusUpdate: {
      std::vector<uint8_t> reply;
      const auto append = [&](const DataRecord& r) {
        reply.insert(reply.end(), r.begin(), r.end());
      };
      switch (b4) {
        case 1:
          // Sent as the index: with channel 5 recalled the byte is 4.
          reply.push_back(static_cast<uint8_t>(state_.current_channel));
          break;
        case 2:
          append(RecordFromVfo(state_.main()));
          break;
        case 3:
          append(RecordFromVfo(state_.main()));
          append(RecordFromVfo(state_.vfo_b));
          break;
        case 4: {
          // The fourth byte already names the kind of request, so the channel comes in the first.
          // A number out of range is answered with an empty record, which keeps the reply at its
          // 16 bytes.
          const auto index = channel_index(b1);
          append(index ? state_.memories[*index] : DataRecord{kEmptyChannelByte});
          break;
        }
        default:
          break;
      }
      return reply;
    }
    case op::kReadFlags: {
      const auto flags = FlagsReply(now_s);
      return {flags.begin(), flags.end()};
    }
    case op::kReadMeter: {
      const auto meter = MeterReply(now_s);
      return {meter.begin(), meter.end()};
    }
    case op::kMemoryFunctions:
    case op::kPacing:  // a gap between reply bytes that the simulated line does not need
    case op::kLoopStart:
    case op::kLevel:
    default:
      break;
  }
  return {};
}

// Where the flag values come from is written down in sim/FLAGS.md.
std::array<uint8_t, 5> RadioModel::FlagsReply(double now_s) const {
  // Taken once, so that the tuning and transmit bits in the first byte agree. With split, dual and
  // keypad entry off, a running tuner gives 0x08, 0x04 and 0x80, together 0x8C.
  const bool tuning = Tuning(now_s);
  uint8_t flag1 = 0x08;  // set whenever the radio is under CAT control
  if (state_.split) flag1 |= 0x01;
  if (state_.dual) flag1 |= 0x02;
  if (tuning) flag1 |= 0x04;
  if (state_.keypad_entry) flag1 |= 0x20;
  if (state_.transmit || tuning) flag1 |= 0x80;  // the tuner tunes on a carrier

  uint8_t flag2 = 0;
  // Exactly one of these three bits is set for a named dial mode. A recalled channel on 10 MHz,
  // outside the amateur bands, gives 0x40 and 0x80, together 0xC0.
  switch (state_.dial_mode) {
    case DialMode::kMemoryTune:
      flag2 |= 0x10;
      break;
    case DialMode::kVfo:
      flag2 |= 0x20;
      break;
    case DialMode::kMemory:
      flag2 |= 0x40;
      break;
  }
  if (state_.main_dial_locked) flag2 |= 0x08;
  if (GeneralCoverage(state_.main().freq_10hz)) flag2 |= 0x80;

  const uint8_t flag3 = state_.sub_dial_locked ? 0x80 : 0x00;
  return {flag1, flag2, flag3, identity_[0], identity_[1]};
}

std::array<uint8_t, 5> RadioModel::MeterReply(double now_s) const {
  const VfoState& main = state_.main();
  uint8_t reading = 0;
  if (state_.transmit || Tuning(now_s)) {
    double watts = main.mode == Mode::kAm ? 25 : 100;
    // The tuner's low carrier overrides both the mode's power and the transmit flag.
    if (Tuning(now_s)) watts = 10;
    reading = band_.TransmitMeterByte(watts, now_s);
  } else {
    // The receive clarifier moves where the radio listens, not the displayed frequency. The sum
    // can pass the tuning limits, hence the clamp below: 2999999 plus 999 is metered at 2999999.
    const int64_t heard =
        int64_t{main.freq_10hz} + (main.rx_clarifier ? main.clarifier_offset_10hz : 0);
    reading = band_.ReceiveMeterByte(ClampFreq(heard), BandwidthHz(main), now_s);
  }
  // The reading is sent four times over, followed by a zero byte.
  return {reading, reading, reading, reading, 0};
}

}  // namespace pelmo::sim
