#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmo {

// One CAT frame in sending order: four parameter bytes, then the opcode.
using Frame = std::array<uint8_t, 5>;

// The opcodes of the radio's command table.
namespace opcode {
inline constexpr uint8_t kSplit = 0x01;
inline constexpr uint8_t kRecallMemory = 0x02;
inline constexpr uint8_t kWriteMemory = 0x03;
inline constexpr uint8_t kDialLock = 0x04;
inline constexpr uint8_t kSwapVfos = 0x05;
inline constexpr uint8_t kStepUp = 0x07;
inline constexpr uint8_t kStepDown = 0x08;
inline constexpr uint8_t kClarifier = 0x09;
inline constexpr uint8_t kSetMainFrequency = 0x0A;
inline constexpr uint8_t kSetMode = 0x0C;
inline constexpr uint8_t kTransmit = 0x0F;
inline constexpr uint8_t kStatusUpdate = 0x10;
inline constexpr uint8_t kMemoryFunctions = 0x81;
inline constexpr uint8_t kTunerStart = 0x82;
inline constexpr uint8_t kDualReceive = 0x83;
inline constexpr uint8_t kRepeaterOffset = 0x84;
inline constexpr uint8_t kCopyAToB = 0x85;
inline constexpr uint8_t kSubClarifier = 0x89;
inline constexpr uint8_t kSetSubFrequency = 0x8A;
inline constexpr uint8_t kSetBandwidth = 0x8C;
inline constexpr uint8_t kMemorySkip = 0x8D;
inline constexpr uint8_t kFineStep = 0x8E;
inline constexpr uint8_t kMainLoopStart = 0xE8;
inline constexpr uint8_t kReadMeter = 0xF7;
inline constexpr uint8_t kLevel = 0xF8;
inline constexpr uint8_t kReadFlags = 0xFA;
}  // namespace opcode

enum class Vfo { kMain, kSub };
enum class Direction { kUp, kDown };
enum class StepSize : uint8_t { k100kHz = 0, k1MHz = 1 };

// The modes as the radio takes them in byte 4 of 0x0C (main VFO values; code 7 does not exist).
enum class Mode : uint8_t {
  kLsb = 0,
  kUsb = 1,
  kCwWide = 2,
  kCwNarrow = 3,
  kAmWide = 4,
  kAmNarrow = 5,
  kFm = 6,
  kRttyLsb = 8,
  kRttyUsb = 9,
  kPktLsb = 10,
  kPktFm = 11,
};

enum class Bandwidth : uint8_t { k2400Hz = 0, k2000Hz = 1, k500Hz = 2, k250Hz = 3 };
enum class RepeaterShift : uint8_t { kSimplex = 0, kMinus = 1, kPlus = 2 };

// Clarifier codes, byte 4 of 0x09 (main) and 0x89 (sub).
inline constexpr uint8_t kClarifierRxOff = 0;
inline constexpr uint8_t kClarifierRxOn = 1;
inline constexpr uint8_t kClarifierTxOff = 128;
inline constexpr uint8_t kClarifierTxOn = 129;
inline constexpr uint8_t kClarifierOffset = 255;  // with bytes 1-3 zero: clears the offset

// Byte 4 of the status request (0x10).
inline constexpr uint8_t kStatusMemoryChannel = 1;  // 1 byte: current channel, from 0
inline constexpr uint8_t kStatusMainVfo = 2;        // 16 bytes: the main VFO's record
inline constexpr uint8_t kStatusBothVfos = 3;       // 32 bytes: main record, then sub record
inline constexpr uint8_t kStatusChannelRecord = 4;  // 16 bytes: the record of the channel in byte 1

// The largest frequency the four BCD bytes can carry: 999.999.99 MHz.
inline constexpr int64_t kMaxBcdFrequency10Hz = 99'999'999;
// The largest clarifier offset the four BCD digits can carry: 99.99 kHz.
inline constexpr int kMaxClarifierOffset10Hz = 9'999;

// Parameter encodings. Values outside what a byte or its digits can carry are a fault of the
// caller (which checks operator and file input first) and throw std::out_of_range. The builders
// are constexpr so that key and menu tables can hold the frames they send.

// Throws std::out_of_range: `what` and its value do not fit the frame.
[[noreturn]] void ThrowOutOfRange(std::string_view what, int64_t value);

namespace frame_detail {

constexpr uint8_t ByteOf(int64_t value, std::string_view what) {
  if (value < 0 || value > 255) ThrowOutOfRange(what, value);
  return static_cast<uint8_t>(value);
}

// Two decimal digits in one byte, the more significant one in the high nibble.
constexpr uint8_t BcdPair(int64_t two_digits) {
  return static_cast<uint8_t>((two_digits / 10) * 16 + two_digits % 10);
}

// The commands that carry their one parameter in byte 4.
constexpr Frame Command(uint8_t b4, uint8_t op) { return {0, 0, 0, b4, op}; }

}  // namespace frame_detail

// A frequency in 10 Hz units as eight BCD digits, two to a byte, least significant pair first:
// 14.250.00 MHz (1'425'000) is 00 50 42 01.
constexpr std::array<uint8_t, 4> BcdFrequency(int64_t freq_10hz) {
  if (freq_10hz < 0 || freq_10hz > kMaxBcdFrequency10Hz) ThrowOutOfRange("frequency", freq_10hz);
  std::array<uint8_t, 4> bytes{};
  for (auto& byte : bytes) {
    byte = frame_detail::BcdPair(freq_10hz % 100);
    freq_10hz /= 100;
  }
  return bytes;
}

// The sub VFO is addressed by adding 128 to byte 4; this holds only for the mode, bandwidth and
// repeater offset commands.
constexpr uint8_t SubVfoMarker(uint8_t code, Vfo vfo) {
  return vfo == Vfo::kSub ? static_cast<uint8_t>(code | 0x80) : code;
}
constexpr uint8_t ModeCode(Mode mode, Vfo vfo) {
  return SubVfoMarker(static_cast<uint8_t>(mode), vfo);
}
constexpr uint8_t BandwidthCode(Bandwidth bandwidth, Vfo vfo) {
  return SubVfoMarker(static_cast<uint8_t>(bandwidth), vfo);
}
constexpr uint8_t RepeaterOffsetCode(RepeaterShift shift, Vfo vfo) {
  return SubVfoMarker(static_cast<uint8_t>(shift), vfo);
}

// The frames, one per command of the table.
constexpr Frame Split(bool on) { return frame_detail::Command(on ? 1 : 0, opcode::kSplit); }
constexpr Frame RecallMemory(int channel) {
  return frame_detail::Command(frame_detail::ByteOf(channel, "channel"), opcode::kRecallMemory);
}
// The main VFO into the channel.
constexpr Frame StoreMemory(int channel) {
  return frame_detail::Command(frame_detail::ByteOf(channel, "channel"), opcode::kWriteMemory);
}
constexpr Frame ClearMemory(int channel) {
  return {0, 0, 1, frame_detail::ByteOf(channel, "channel"), opcode::kWriteMemory};
}
// 1 / 0 lock and unlock the main dial, 129 / 128 the sub dial.
constexpr Frame DialLock(Vfo dial, bool locked) {
  const uint8_t code = locked ? 1 : 0;
  return frame_detail::Command(dial == Vfo::kSub ? static_cast<uint8_t>(code + 128) : code,
                               opcode::kDialLock);
}
// The lock key locks or unlocks both dials, main first.
constexpr std::array<Frame, 2> DialLockPair(bool locked) {
  return {DialLock(Vfo::kMain, locked), DialLock(Vfo::kSub, locked)};
}
constexpr Frame SwapVfos() { return frame_detail::Command(1, opcode::kSwapVfos); }
constexpr Frame Step(Direction direction, StepSize size) {
  return {0, 0, static_cast<uint8_t>(size), 0,
          direction == Direction::kUp ? opcode::kStepUp : opcode::kStepDown};
}
// One 10 Hz step of the main VFO.
constexpr Frame FineStep(Direction direction) {
  return frame_detail::Command(direction == Direction::kUp ? 0 : 1, opcode::kFineStep);
}
constexpr Frame Clarifier(uint8_t clarifier_code) {
  return frame_detail::Command(clarifier_code, opcode::kClarifier);
}
constexpr Frame SubClarifier(uint8_t clarifier_code) {
  return frame_detail::Command(clarifier_code, opcode::kSubClarifier);
}
constexpr Frame ClearClarifier() { return Clarifier(kClarifierOffset); }
// The main VFO's clarifier offset, signed, in 10 Hz steps: +5.60 kHz (560) is 60 05 00 FF 09.
constexpr Frame ClarifierOffset(int offset_10hz) {
  if (offset_10hz < -kMaxClarifierOffset10Hz || offset_10hz > kMaxClarifierOffset10Hz) {
    ThrowOutOfRange("clarifier offset", offset_10hz);
  }
  const int size = offset_10hz < 0 ? -offset_10hz : offset_10hz;
  return {frame_detail::BcdPair(size % 100), frame_detail::BcdPair(size / 100),
          offset_10hz < 0 ? uint8_t{0xFF} : uint8_t{0}, kClarifierOffset, opcode::kClarifier};
}
constexpr Frame SetFrequency(Vfo vfo, int64_t freq_10hz) {
  const auto bcd = BcdFrequency(freq_10hz);
  return {bcd[0], bcd[1], bcd[2], bcd[3],
          vfo == Vfo::kSub ? opcode::kSetSubFrequency : opcode::kSetMainFrequency};
}
constexpr Frame SetMode(uint8_t mode_code) {
  return frame_detail::Command(mode_code, opcode::kSetMode);
}
constexpr Frame SetBandwidth(uint8_t bandwidth_code) {
  return frame_detail::Command(bandwidth_code, opcode::kSetBandwidth);
}
constexpr Frame RepeaterOffset(uint8_t offset_code) {
  return frame_detail::Command(offset_code, opcode::kRepeaterOffset);
}
// The repeater keys always set FM on the main VFO first, then the shift.
constexpr std::array<Frame, 2> RepeaterShiftFrames(RepeaterShift shift) {
  return {SetMode(ModeCode(Mode::kFm, Vfo::kMain)),
          RepeaterOffset(RepeaterOffsetCode(shift, Vfo::kMain))};
}
constexpr Frame Transmit(bool on) { return frame_detail::Command(on ? 1 : 0, opcode::kTransmit); }
constexpr Frame TunerStart() { return frame_detail::Command(0, opcode::kTunerStart); }
constexpr Frame DualReceive(bool on) {
  return frame_detail::Command(on ? 1 : 0, opcode::kDualReceive);
}
constexpr Frame CopyAToB() { return frame_detail::Command(0, opcode::kCopyAToB); }
constexpr Frame MemorySkip(int channel, bool skip) {
  return {0, 0, skip ? uint8_t{1} : uint8_t{0}, frame_detail::ByteOf(channel, "channel"),
          opcode::kMemorySkip};
}
// kStatusMemoryChannel, kStatusMainVfo or kStatusBothVfos.
constexpr Frame StatusRequest(uint8_t kind) {
  return frame_detail::Command(kind, opcode::kStatusUpdate);
}
constexpr Frame ChannelRecordRequest(int channel) {
  return {frame_detail::ByteOf(channel, "channel"), 0, 0, kStatusChannelRecord,
          opcode::kStatusUpdate};
}
constexpr Frame ReadFlags() { return frame_detail::Command(0, opcode::kReadFlags); }
constexpr Frame ReadMeter() { return frame_detail::Command(0, opcode::kReadMeter); }
constexpr Frame MainLoopStart() { return frame_detail::Command(0, opcode::kMainLoopStart); }
constexpr Frame Level(int f8_level) {
  return frame_detail::Command(frame_detail::ByteOf(f8_level, "level"), opcode::kLevel);
}
constexpr Frame MemoryFunctions(uint8_t value) {
  return frame_detail::Command(value, opcode::kMemoryFunctions);
}

// One row of the command table: an opcode, its name, and how many bytes the radio answers it
// with. The status request answers differently by the kind in byte 4, so its rows name that
// byte; every other row holds for all frames of its opcode.
struct CatCommand {
  uint8_t opcode;
  std::optional<uint8_t> byte4;
  std::string_view name;
  int reply_bytes;  // 0: nothing is read after the frame
};

inline constexpr auto kCatCommands = std::to_array<CatCommand>({
    {opcode::kSplit, {}, "split", 0},
    {opcode::kRecallMemory, {}, "recall memory", 0},
    {opcode::kWriteMemory, {}, "write memory", 0},
    {opcode::kDialLock, {}, "dial lock", 0},
    {opcode::kSwapVfos, {}, "swap VFOs", 0},
    {opcode::kStepUp, {}, "step up", 0},
    {opcode::kStepDown, {}, "step down", 0},
    {opcode::kClarifier, {}, "clarifier", 0},
    {opcode::kSetMainFrequency, {}, "set main VFO frequency", 0},
    {opcode::kSetMode, {}, "set mode", 0},
    {opcode::kTransmit, {}, "transmit", 0},
    {opcode::kStatusUpdate, kStatusMemoryChannel, "status update: memory channel", 1},
    {opcode::kStatusUpdate, kStatusMainVfo, "status update: main VFO", 16},
    {opcode::kStatusUpdate, kStatusBothVfos, "status update: both VFOs", 32},
    {opcode::kStatusUpdate, kStatusChannelRecord, "status update: channel record", 16},
    {opcode::kMemoryFunctions, {}, "memory functions", 0},
    {opcode::kTunerStart, {}, "tuner start", 0},
    {opcode::kDualReceive, {}, "dual receive", 0},
    {opcode::kRepeaterOffset, {}, "repeater offset", 0},
    {opcode::kCopyAToB, {}, "copy VFO A to B", 0},
    {opcode::kSubClarifier, {}, "sub clarifier", 0},
    {opcode::kSetSubFrequency, {}, "set sub VFO frequency", 0},
    {opcode::kSetBandwidth, {}, "set bandwidth", 0},
    {opcode::kMemorySkip, {}, "memory skip", 0},
    {opcode::kFineStep, {}, "fine step", 0},
    {opcode::kMainLoopStart, {}, "main loop start", 0},
    {opcode::kReadMeter, {}, "read meter", 5},
    {opcode::kLevel, {}, "level", 0},
    {opcode::kReadFlags, {}, "read flags", 5},
});

// The table's row for a frame; nullptr for a frame the program never sends (another program
// sharing the radio may).
constexpr const CatCommand* FindCatCommand(const Frame& frame) {
  for (const CatCommand& row : kCatCommands) {
    if (row.opcode == frame[4] && (!row.byte4 || *row.byte4 == frame[3])) return &row;
  }
  return nullptr;
}

// Reply length of a request frame: 0 for commands without a reply.
constexpr int ReplyLength(const Frame& frame) {
  const CatCommand* row = FindCatCommand(frame);
  return row == nullptr ? 0 : row->reply_bytes;
}

// The command's name as the table gives it, for the trace of the line.
constexpr std::string_view CommandName(const Frame& frame) {
  const CatCommand* row = FindCatCommand(frame);
  return row == nullptr ? "not in the command table" : row->name;
}

// "00 50 42 01 0A": bytes in upper-case hexadecimal, one blank between them.
std::string HexBytes(const uint8_t* bytes, size_t n);
inline std::string FrameText(const Frame& frame) { return HexBytes(frame.data(), frame.size()); }

}  // namespace pelmo
