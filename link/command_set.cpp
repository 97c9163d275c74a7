/*
 * Builds the five-byte frames for the radio and tells how long a reply each request brings. Most
 * builders go through Command, which sets byte 4 and the opcode and leaves the first three bytes
 * zero; the others spell out the whole frame. Channel and level numbers pass through ByteOf and
 * frequencies through BcdFrequency, so a value that cannot be carried throws before a frame
 * exists. Nothing is sent from here and no state is kept.
 */
#include "link/command_set.h"

#include <cstdio>
#include <stdexcept>

namespace pelmo {
namespace {

// Takes a wide signed value so that the check sees the caller's number before it is narrowed: 256
// throws here instead of becoming channel 0. `what` names the value in the message.
uint8_t ByteOf(int64_t value, const char* what) {
  if (value < 0 || value > 255) {
    throw std::out_of_range(std::string(what) +
                            " does not fit in one byte: " + std::to_string(value));
  }
  return static_cast<uint8_t>(value);
}

// Two decimal digits in one byte, the more significant one in the high nibble.
uint8_t BcdPair(int64_t two_digits) {
  // The argument must be 0 to 99: 42 becomes 4 * 16 + 2 = 0x42.
  return static_cast<uint8_t>((two_digits / 10) * 16 + two_digits % 10);
}

constexpr Frame Command(uint8_t b4, uint8_t op) { return {0, 0, 0, b4, op}; }

}  // namespace

std::array<uint8_t, 4> BcdFrequency(int64_t freq_10hz) {
  if (freq_10hz < 0 || freq_10hz > kMaxBcdFrequency10Hz) {
    throw std::out_of_range("frequency out of range: " + std::to_string(freq_10hz) + " x 10 Hz");
  }
  std::array<uint8_t, 4> bytes{};
  // Each round takes the lowest two digits: 712'345 gives 45, 23, 71, 00. The range check above
  // ensures that nothing is left after the fourth.
  for (auto& byte : bytes) {
    byte = BcdPair(freq_10hz % 100);
    freq_10hz /= 100;
  }
  return bytes;
}

uint8_t SubVfoMarker(uint8_t code, Vfo vfo) {
  // The codes lie below 128, so setting the top bit is the same as adding 128: FM, 6, becomes 0x86
  // for the sub VFO.
  return vfo == Vfo::kSub ? static_cast<uint8_t>(code | 0x80) : code;
}

uint8_t ModeCode(Mode mode, Vfo vfo) { return SubVfoMarker(static_cast<uint8_t>(mode), vfo); }

uint8_t BandwidthCode(Bandwidth bandwidth, Vfo vfo) {
  return SubVfoMarker(static_cast<uint8_t>(bandwidth), vfo);
}

uint8_t RepeaterOffsetCode(RepeaterShift shift, Vfo vfo) {
  return SubVfoMarker(static_cast<uint8_t>(shift), vfo);
}

Frame Split(bool on) { return Command(on ? 1 : 0, opcode::kSplit); }

Frame RecallMemory(int channel) {
  return Command(ByteOf(channel, "channel"), opcode::kRecallMemory);
}

Frame StoreMemory(int channel) { return Command(ByteOf(channel, "channel"), opcode::kWriteMemory); }

// Shares its opcode with StoreMemory; the 1 in byte 3 is what makes it a clear.
Frame ClearMemory(int channel) {
  return {0, 0, 1, ByteOf(channel, "channel"), opcode::kWriteMemory};
}

Frame DialLock(Vfo dial, bool locked) {
  const uint8_t code = locked ? 1 : 0;
  return Command(dial == Vfo::kSub ? static_cast<uint8_t>(code + 128) : code, opcode::kDialLock);
}

std::array<Frame, 2> DialLockPair(bool locked) {
  return {DialLock(Vfo::kMain, locked), DialLock(Vfo::kSub, locked)};
}

Frame SwapVfos() { return Command(1, opcode::kSwapVfos); }

// The direction chooses the opcode and the size goes in byte 3, whereas FineStep has one opcode
// and puts the direction in byte 4, with 0 for up.
Frame Step(Direction direction, StepSize size) {
  return {0, 0, static_cast<uint8_t>(size), 0,
          direction == Direction::kUp ? opcode::kStepUp : opcode::kStepDown};
}

Frame FineStep(Direction direction) {
  return Command(direction == Direction::kUp ? 0 : 1, opcode::kFineStep);
}

Frame Clarifier(uint8_t clarifier_code) { return Command(clarifier_code, opcode::kClarifier); }

Frame SubClarifier(uint8_t clarifier_code) {
  return Command(clarifier_code, opcode::kSubClarifier);
}

// Gives the same frame as ClarifierOffset(0), since a zero offset has zero digits and a zero sign
// byte.
Frame ClearClarifier() { return Clarifier(kClarifierOffset); }

Frame ClarifierOffset(int offset_10hz) {
  if (offset_10hz < -kMaxClarifierOffset10Hz || offset_10hz > kMaxClarifierOffset10Hz) {
    throw std::out_of_range("clarifier offset out of range: " + std::to_string(offset_10hz) +
                            " x 10 Hz");
  }
  // The sign travels in a byte of its own, so the digits are those of the magnitude: -1234 gives
  // 34 12 FF FF 09. The limit of 9'999 keeps both pairs within two digits.
  const int size = offset_10hz < 0 ? -offset_10hz : offset_10hz;
  return {BcdPair(size % 100), BcdPair(size / 100), offset_10hz < 0 ? uint8_t{0xFF} : uint8_t{0},
          kClarifierOffset, opcode::kClarifier};
}

// The digits fill all four parameter bytes, leaving no room for the sub VFO marker, so the VFO is
// chosen by the opcode.
Frame SetFrequency(Vfo vfo, int64_t freq_10hz) {
  const auto bcd = BcdFrequency(freq_10hz);
  return {bcd[0], bcd[1], bcd[2], bcd[3],
          vfo == Vfo::kSub ? opcode::kSetSubFrequency : opcode::kSetMainFrequency};
}

// Takes a finished code; ModeCode adds the sub VFO marker where it is wanted.
Frame SetMode(uint8_t mode_code) { return Command(mode_code, opcode::kSetMode); }

Frame SetBandwidth(uint8_t bandwidth_code) {
  return Command(bandwidth_code, opcode::kSetBandwidth);
}

Frame RepeaterOffset(uint8_t offset_code) { return Command(offset_code, opcode::kRepeaterOffset); }

std::array<Frame, 2> RepeaterShiftFrames(RepeaterShift shift) {
  return {SetMode(ModeCode(Mode::kFm, Vfo::kMain)),
          RepeaterOffset(RepeaterOffsetCode(shift, Vfo::kMain))};
}

Frame Transmit(bool on) { return Command(on ? 1 : 0, opcode::kTransmit); }

Frame TunerStart() { return Command(0, opcode::kTunerStart); }

Frame DualReceive(bool on) { return Command(on ? 1 : 0, opcode::kDualReceive); }

Frame CopyAToB() { return Command(0, opcode::kCopyAToB); }

Frame MemorySkip(int channel, bool skip) {
  return {0, 0, skip ? uint8_t{1} : uint8_t{0}, ByteOf(channel, "channel"), opcode::kMemorySkip};
}

Frame StatusRequest(uint8_t kind) { return Command(kind, opcode::kStatusUpdate); }

// Byte 4 already holds the kind of request, so the channel goes in byte 1.
Frame ChannelRecordRequest(int channel) {
  return {ByteOf(channel, "channel"), 0, 0, kStatusChannelRecord, opcode::kStatusUpdate};
}

Frame ReadFlags() { return Command(0, opcode::kReadFlags); }

Frame ReadMeter() { return Command(0, opcode::kReadMeter); }

Frame MainLoopStart() { return Command(0, opcode::kMainLoopStart); }

Frame Level(int f8_level) { return Command(ByteOf(f8_level, "level"), opcode::kLevel); }

Frame MemoryFunctions(uint8_t value) { return Command(value, opcode::kMemoryFunctions); }

// Byte 4 matters only for the status request. A kind without a case here counts as having no
// reply, so a new request needs its length added.
int ReplyLength(uint8_t b4, uint8_t op) {
  switch (op) {
    case opcode::kStatusUpdate:
      switch (b4) {
        case kStatusMemoryChannel:
          return 1;
        case kStatusMainVfo:
        case kStatusChannelRecord:
          return 16;
        case kStatusBothVfos:
          return 32;
        default:
          return 0;
      }
    case opcode::kReadMeter:
    case opcode::kReadFlags:
      return 5;
    default:
      return 0;
  }
}

std::string HexBytes(const uint8_t* bytes, size_t n) {
  std::string text;
  text.reserve(n * 3);
  for (size_t i = 0; i < n; ++i) {
    // Room for the blank, two digits and the terminating zero.
    char pair[4];
    std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += pair;
  }
  return text;
}

}  // namespace pelmo
