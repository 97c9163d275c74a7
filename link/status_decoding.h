#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelmo {

// The radio's 16-byte data record of a VFO or a memory channel holds its frequency in bytes 2 to
// 4 (10 Hz units, most significant first), the clarifier and repeater state in byte 5, the
// clarifier offset in bytes 6 and 7, the mode in byte 8 and the filter in byte 9.
inline constexpr size_t kRecordBytes = 16;

// The strip of the main VFO (also used by the memory view) shows a single T or R for the
// minus-shift rows 9 and 10; the sub VFO's shows the full Tx or Rx.
enum class StripForm { kMain, kSub };

struct DecodedRecord {
  int64_t freq_10hz = 0;        // from bytes 2 to 4
  std::string_view strip_text;  // ten characters
  bool clarifier_on = false;
  int offset_10hz = 0;                          // signed: above 999 counts as negative
  std::optional<std::string_view> mode_text;    // none for a mode byte outside 0 to 6
  std::optional<std::string_view> filter_text;  // none where the filter writes nothing

  double freq_khz() const { return static_cast<double>(freq_10hz) / 100.0; }
  double offset_khz() const { return offset_10hz / 100.0; }
  // The frequency the radio is heard on: the offset counts only while the clarifier is on.
  int64_t shown_freq_10hz() const { return freq_10hz + (clarifier_on ? offset_10hz : 0); }
};

// `record` is the whole record, byte 1 first; bytes 10 to 16 may be missing.
DecodedRecord DecodeRecord(std::span<const uint8_t> record, StripForm form);

// Table lookups behind DecodeRecord, for callers that have the single bytes.
std::string_view StripText(uint8_t value, StripForm form);
bool ClarifierOn(uint8_t value);
int ClarifierOffset10Hz(uint8_t high, uint8_t low);
std::optional<std::string_view> ModeText(uint8_t mode);
std::optional<std::string_view> FilterText(uint8_t filter, uint8_t mode);

// The frequency field: "##,###.##" (nine characters, blanks in front) with "." over its third
// character, so 14,195.37 kHz reads 14.195.37, 7,050.00 " 7.050.00" and 500.00 "  .500.00".
// A value too wide for the field is written whole behind a "%", as the format does.
std::string FrequencyFieldText(int64_t freq_10hz);

// The clarifier offset in kHz as a number text followed by two blanks: "-1   " for -1.00.
std::string OffsetText(int offset_10hz);

// main_freq_text: the frequency in MHz as a number text without the trailing blank.
std::string FrequencyMhzText(int64_t freq_10hz);

// The first three bytes of the flags reply.
struct DecodedFlags {
  std::string_view dual_text;                // 21 characters: DUAL / SPLIT / TUNE / KB
  bool transmitting = false;                 // flag byte 1 of 127 or more
  std::optional<std::string_view> vfo_text;  // " MT", "VFO", "MEM" or none
  bool general_coverage = false;             // GEN
  bool main_lock = false;
  bool sub_lock = false;
};

DecodedFlags DecodeFlags(uint8_t flag1, uint8_t flag2, uint8_t flag3);
// Flag byte 1 of 127 or more: the radio is transmitting.
bool FlagsSayTransmit(uint8_t flag1);

}  // namespace pelmo
