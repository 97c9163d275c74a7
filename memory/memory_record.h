#pragma once

#include <array>
#include <cstdint>

#include "link/radio_link.h"

namespace pelmo {

// The radio's memory channels are numbered 1 to 99.
inline constexpr int kMemoryChannels = 99;

// A memory channel's 16-byte record as the radio returns it; byte n of the record is element
// n - 1. Byte 1 is the channel state, bytes 2 to 4 the frequency in 10 Hz steps (most
// significant first), byte 5 the clarifier and repeater switches, bytes 6 and 7 the clarifier
// offset, byte 8 the mode, byte 9 the filter (plus 128 for the other variant of RTTY and PKT)
// and byte 15 the skip mark. The other bytes are kept but never interpreted.
using MemoryChannelRecord = std::array<uint8_t, 16>;

// Byte 15 marks the channel SKIP (left out of the memory scan) when it is exactly one of these
// values; any other value, 7 or 131 say, means SCAN.
inline constexpr std::array<uint8_t, 8> kSkipMarkValues = {1, 3, 5, 9, 17, 33, 65, 129};
bool IsSkipMark(uint8_t byte15);

inline uint8_t ChannelState(const MemoryChannelRecord& record) { return record[0]; }
inline uint8_t Switches(const MemoryChannelRecord& record) { return record[4]; }
inline uint8_t ModeByte(const MemoryChannelRecord& record) { return record[7]; }
inline uint8_t FilterByte(const MemoryChannelRecord& record) { return record[8]; }
inline uint8_t SkipMarkByte(const MemoryChannelRecord& record) { return record[14]; }
inline bool MarkedSkip(const MemoryChannelRecord& record) {
  return IsSkipMark(SkipMarkByte(record));
}

// The radio's view of an empty channel, as the memory view and the memory scan read it: byte 1
// above 128.
inline bool EmptyOnTheRadio(const MemoryChannelRecord& record) {
  return ChannelState(record) > 128;
}
// Programming from a file and the scan from a file take byte 1 above 127 as empty, so a record
// with byte 1 = 128 shows with data in the view but clears its channel when programmed.
inline bool EmptyInTheFile(const MemoryChannelRecord& record) { return ChannelState(record) > 127; }

// F, the frequency of bytes 2 to 4: an unsigned count of 10 Hz steps (1'425'000 is 14.250.00 MHz).
int64_t RecordFrequency10Hz(const MemoryChannelRecord& record);
// C, the clarifier offset of bytes 6 and 7 in 10 Hz steps: above 999 it is negative (C - 65536),
// so 255, 6 is -250.
int RecordOffset10Hz(const MemoryChannelRecord& record);

// The record of a channel as the radio holds it now: the status request in its channel form and
// its 16-byte reply. Channel 0 is asked for as it is (the radio answers it as empty).
MemoryChannelRecord ReadChannelRecord(RadioLink& link, int channel);

}  // namespace pelmo
