#pragma once

#include <array>
#include <cstdint>
#include <string>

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
// caller (which checks operator and file input first) and throw std::out_of_range.

// A frequency in 10 Hz units as eight BCD digits, two to a byte, least significant pair first:
// 14.250.00 MHz (1'425'000) is 00 50 42 01.
std::array<uint8_t, 4> BcdFrequency(int64_t freq_10hz);
// The sub VFO is addressed by adding 128 to byte 4; this holds only for the mode, bandwidth and
// repeater offset commands.
uint8_t SubVfoMarker(uint8_t code, Vfo vfo);
uint8_t ModeCode(Mode mode, Vfo vfo);
uint8_t BandwidthCode(Bandwidth bandwidth, Vfo vfo);
uint8_t RepeaterOffsetCode(RepeaterShift shift, Vfo vfo);

// The frames, one per command of the table.
Frame Split(bool on);
Frame RecallMemory(int channel);
Frame StoreMemory(int channel);  // the main VFO into the channel
Frame ClearMemory(int channel);
// 1 / 0 lock and unlock the main dial, 129 / 128 the sub dial.
Frame DialLock(Vfo dial, bool locked);
// The lock key locks or unlocks both dials, main first.
std::array<Frame, 2> DialLockPair(bool locked);
Frame SwapVfos();
Frame Step(Direction direction, StepSize size);
// One 10 Hz step of the main VFO.
Frame FineStep(Direction direction);
Frame Clarifier(uint8_t clarifier_code);
Frame SubClarifier(uint8_t clarifier_code);
Frame ClearClarifier();
// The main VFO's clarifier offset, signed, in 10 Hz steps: +5.60 kHz (560) is 60 05 00 FF 09.
Frame ClarifierOffset(int offset_10hz);
Frame SetFrequency(Vfo vfo, int64_t freq_10hz);
Frame SetMode(uint8_t mode_code);
Frame SetBandwidth(uint8_t bandwidth_code);
Frame RepeaterOffset(uint8_t offset_code);
// The repeater keys always set FM on the main VFO first, then the shift.
std::array<Frame, 2> RepeaterShiftFrames(RepeaterShift shift);
Frame Transmit(bool on);
Frame TunerStart();
Frame DualReceive(bool on);
Frame CopyAToB();
Frame MemorySkip(int channel, bool skip);
// kStatusMemoryChannel, kStatusMainVfo or kStatusBothVfos.
Frame StatusRequest(uint8_t kind);
Frame ChannelRecordRequest(int channel);
Frame ReadFlags();
Frame ReadMeter();
Frame MainLoopStart();
Frame Level(int f8_level);
Frame MemoryFunctions(uint8_t value);

// Reply length of a request frame: 0 for commands without a reply.
int ReplyLength(uint8_t b4, uint8_t opcode);
inline int ReplyLength(const Frame& frame) { return ReplyLength(frame[3], frame[4]); }

// "00 50 42 01 0A": bytes in upper-case hexadecimal, one blank between them.
std::string HexBytes(const uint8_t* bytes, size_t n);
inline std::string FrameText(const Frame& frame) { return HexBytes(frame.data(), frame.size()); }

}  // namespace pelmo
