#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/band_activity.h"

namespace pelmo::sim {

inline constexpr int kMemoryChannels = 99;
inline constexpr size_t kFrameBytes = 5;
inline constexpr size_t kRecordBytes = 16;

// Five bytes as they arrive on the line: four parameter bytes, then the opcode.
using Frame = std::array<uint8_t, kFrameBytes>;
// The radio's 16-byte data record of a VFO or a memory channel, byte 1 first.
using DataRecord = std::array<uint8_t, kRecordBytes>;

// The receiver's mode as the data record carries it (byte 8).
enum class Mode : uint8_t { kLsb = 0, kUsb = 1, kCw = 2, kAm = 3, kFm = 4, kRtty = 5, kPkt = 6 };

enum class RepeaterShift : uint8_t { kSimplex = 0, kMinus = 1, kPlus = 2 };

// Where the main display's frequency comes from.
enum class DialMode : uint8_t { kVfo, kMemory, kMemoryTune };

struct VfoState {
  uint32_t freq_10hz = 1419500;
  Mode mode = Mode::kUsb;
  // Filter code of byte 9: 0 2.4 kHz (6 kHz in AM), 1 2.0 kHz, 2 500 Hz, 3 250 Hz, 4 2.4 kHz in
  // AM; 128 added marks RTTY on the upper side and PKT on FM.
  uint8_t filter = 0;
  bool rx_clarifier = false;
  bool tx_clarifier = false;
  int clarifier_offset_10hz = 0;  // -9999 to 9999
  RepeaterShift shift = RepeaterShift::kSimplex;

  bool operator==(const VfoState&) const = default;
};

struct RadioState {
  VfoState vfo_a;
  VfoState vfo_b{.freq_10hz = 705000, .mode = Mode::kLsb};
  DialMode dial_mode = DialMode::kVfo;
  // What the main display holds while a memory channel is recalled or being tuned.
  VfoState memory_tune;
  int current_channel = 0;  // counted from 0, as the channel reply gives it
  bool dual = false;
  bool split = false;
  bool transmit = false;
  bool main_dial_locked = false;
  bool sub_dial_locked = false;
  // A frequency being typed on the front panel's keypad; no CAT command starts or ends it.
  bool keypad_entry = false;
  double tune_until_s = -1;  // the tuner runs until then
  std::array<DataRecord, kMemoryChannels> memories{};

  // The VFO on the main display: VFO A, or the recalled memory channel.
  const VfoState& main() const { return dial_mode == DialMode::kVfo ? vfo_a : memory_tune; }
  VfoState& main() { return dial_mode == DialMode::kVfo ? vfo_a : memory_tune; }

  bool operator==(const RadioState&) const = default;
};

// Channel contents with byte 1 above 128 are empty.
inline constexpr uint8_t kEmptyChannelByte = 0xFF;
// Byte 15 of a channel the memory scan passes over.
inline constexpr uint8_t kSkipMark = 1;

DataRecord RecordFromVfo(const VfoState& vfo);
// Reads a record back into a VFO; std::nullopt for an empty channel.
std::optional<VfoState> VfoFromRecord(const DataRecord& record);
bool ChannelEmpty(const DataRecord& record);

// A request the radio answers, and how many bytes its answer has. The status request answers
// by the kind in byte 4 (a kind the radio does not know gets no answer); the other requests by
// their opcode alone.
struct AnsweredRequest {
  uint8_t opcode;
  std::optional<uint8_t> byte4;
  size_t reply_bytes;
};
// Every frame not in this table is a command without an answer.
std::span<const AnsweredRequest> AnsweredRequests();
// How many bytes the radio answers this frame with: 0 for a command without an answer.
size_t AnswerBytes(const Frame& frame);

// A plausible radio to start from: VFO A 14.195.00 USB, VFO B 7.050.00 LSB, a few channels filled.
RadioState StartState();

// The radio's side of the CAT protocol: carries out each frame on the state and answers the
// requests that have a reply. Time enters only through the tuner and the band activity.
class RadioModel {
 public:
  explicit RadioModel(uint32_t seed = 1, RadioState state = StartState());

  // The reply bytes (empty for a command without one).
  std::vector<uint8_t> HandleFrame(const Frame& frame, double now_s);

  std::array<uint8_t, 5> FlagsReply(double now_s) const;
  std::array<uint8_t, 5> MeterReply(double now_s) const;

  // Bytes 4 and 5 of the flags reply, which identify the radio to the program.
  void SetIdentity(uint8_t byte4, uint8_t byte5) { identity_ = {byte4, byte5}; }

  const RadioState& state() const { return state_; }
  RadioState& state() { return state_; }
  const BandActivity& band() const { return band_; }

 private:
  void SetMode(VfoState& vfo, uint8_t mode_code);
  void MoveMain(int delta_10hz);
  VfoState& TunedMain();
  bool Tuning(double now_s) const { return now_s < state_.tune_until_s; }

  RadioState state_;
  BandActivity band_;
  std::array<uint8_t, 2> identity_{0x10, 0x00};
};

}  // namespace pelmo::sim
