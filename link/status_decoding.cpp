#include "link/status_decoding.h"

#include <array>
#include <cstdlib>

#include "device/number_text.h"

namespace pelmo {

namespace {

struct StripRow {
  uint8_t value;
  std::string_view main_text;
  std::string_view sub_text;
  bool clarifier_on;
};

// Byte 5: bit 0 the TX clarifier, bit 1 the RX clarifier; 4 to 7 add the plus repeater shift,
// 8 to 11 the minus shift. Matched exactly.
constexpr auto kStripRows = std::to_array<StripRow>({
    {1, " *   Tx * ", " *   Tx * ", true},
    {2, " *   *  Rx", " *   *  Rx", true},
    {3, " *   Tx Rx", " *   Tx Rx", true},
    {4, "+RPT *  * ", "+RPT *  * ", false},
    {5, "+RPT Tx * ", "+RPT Tx * ", true},
    {6, "+RPT *  Rx", "+RPT *  Rx", true},
    {7, "+RPT Tx Rx", "+RPT Tx Rx", true},
    {8, "-RPT *  * ", "-RPT *  * ", false},
    {9, "-RPT T  * ", "-RPT Tx * ", true},
    {10, "-RPT *  R ", "-RPT *  Rx", true},
    {11, "-RPT Tx Rx", "-RPT Tx Rx", true},
});
constexpr std::string_view kStripNone = " *   *  * ";

constexpr auto kModeTexts = std::to_array<std::string_view>({
    "LSB  ",
    "USB  ",
    "CW   ",
    "AM   ",
    "FM   ",
    "RTTY ",
    "PKT  ",
});
constexpr uint8_t kModeAm = 3;
constexpr uint8_t kModeFm = 4;

// Which mode bytes of the same record a filter row applies to.
enum class ModeMatch { kAny, kAm, kFm, kNeitherAmNorFm, kNotAm };

struct FilterRow {
  uint8_t code;
  uint8_t other_code;
  ModeMatch mode;
  std::optional<std::string_view> text;  // none: nothing is written
};

constexpr auto kFilterRows = std::to_array<FilterRow>({
    {0, 128, ModeMatch::kAm, " 6.0 Khz"},
    {0, 128, ModeMatch::kFm, "         "},
    {0, 128, ModeMatch::kNeitherAmNorFm, " 2.4 Khz"},
    {1, 129, ModeMatch::kAny, " 2.0 Khz"},
    {2, 130, ModeMatch::kAny, " 500 Hz "},
    {3, 131, ModeMatch::kAny, " 250 Hz "},
    // The radio reports its AM narrow filter as 4 or 100 (never 132).
    {4, 100, ModeMatch::kAm, " 2.4 Khz"},
    {4, 100, ModeMatch::kNotAm, std::nullopt},
});
constexpr std::string_view kFilterNone = "        ";

bool ModeMatches(ModeMatch match, uint8_t mode) {
  switch (match) {
    case ModeMatch::kAny:
      return true;
    case ModeMatch::kAm:
      return mode == kModeAm;
    case ModeMatch::kFm:
      return mode == kModeFm;
    case ModeMatch::kNeitherAmNorFm:
      return mode != kModeAm && mode != kModeFm;
    case ModeMatch::kNotAm:
      return mode != kModeAm;
  }
  return false;
}

struct DualRow {
  uint8_t value;
  std::string_view text;
};

// Flag byte 1, matched exactly; 128 and above while transmitting.
constexpr auto kDualRows = std::to_array<DualRow>({
    {10, "DUAL                 "},
    {138, "DUAL                 "},
    {9, "      SPLIT          "},
    {137, "      SPLIT          "},
    {11, "DUAL  SPLIT          "},
    {139, "DUAL  SPLIT          "},
    {142, "DUAL         TUNE    "},
    {141, "      SPLIT  TUNE    "},
    {143, "DUAL  SPLIT  TUNE    "},
    {140, "             TUNE    "},
    {42, "DUAL               KB"},
    {41, "      SPLIT        KB"},
    {43, "DUAL  SPLIT        KB"},
    {40, "                   KB"},
});
constexpr std::string_view kDualNone = "                     ";
constexpr uint8_t kTransmitFlag = 127;

struct VfoRow {
  uint8_t low;
  uint8_t high;
  std::string_view text;
};

// Flag byte 2 with or without its GEN bit (128); 0 to 15 writes nothing.
constexpr auto kVfoRows = std::to_array<VfoRow>({
    {16, 31, " MT"},
    {144, 159, " MT"},
    {32, 63, "VFO"},
    {160, 191, "VFO"},
    {64, 127, "MEM"},
    {192, 255, "MEM"},
});

// The flag byte 2 values that mean the main dial is locked; an exact set, not a bit.
constexpr auto kMainLockValues =
    std::to_array<uint8_t>({8, 24, 26, 40, 72, 136, 152, 154, 168, 200});

// The radio's offset counts as negative above 999 (ten kHz), not above 32767.
constexpr int kOffsetPositiveLimit = 999;

}  // namespace

std::string_view StripText(uint8_t value, StripForm form) {
  for (const StripRow& row : kStripRows) {
    if (row.value == value) return form == StripForm::kMain ? row.main_text : row.sub_text;
  }
  return kStripNone;
}

bool ClarifierOn(uint8_t value) {
  for (const StripRow& row : kStripRows) {
    if (row.value == value) return row.clarifier_on;
  }
  return false;
}

int ClarifierOffset10Hz(uint8_t high, uint8_t low) {
  const int c = high * 256 + low;
  return c > kOffsetPositiveLimit ? c - 65536 : c;
}

std::optional<std::string_view> ModeText(uint8_t mode) {
  if (mode < kModeTexts.size()) return kModeTexts[mode];
  return std::nullopt;
}

std::optional<std::string_view> FilterText(uint8_t filter, uint8_t mode) {
  for (const FilterRow& row : kFilterRows) {
    if ((filter == row.code || filter == row.other_code) && ModeMatches(row.mode, mode)) {
      return row.text;
    }
  }
  return kFilterNone;
}

DecodedRecord DecodeRecord(std::span<const uint8_t> record, StripForm form) {
  // Bytes counted from 1, as the radio's manual counts them.
  const auto byte = [&](size_t n) -> uint8_t { return n <= record.size() ? record[n - 1] : 0; };
  DecodedRecord out;
  out.freq_10hz = int64_t{byte(2)} * 65536 + byte(3) * 256 + byte(4);
  out.strip_text = StripText(byte(5), form);
  out.clarifier_on = ClarifierOn(byte(5));
  out.offset_10hz = ClarifierOffset10Hz(byte(6), byte(7));
  out.mode_text = ModeText(byte(8));
  out.filter_text = FilterText(byte(9), byte(8));
  return out;
}

std::string FrequencyFieldText(int64_t freq_10hz) {
  constexpr size_t kFieldWidth = 9;
  const int64_t magnitude = std::llabs(freq_10hz);
  const std::string whole = std::to_string(magnitude / 100);
  const int64_t cents = magnitude % 100;

  std::string number(freq_10hz < 0 ? 1 : 0, '-');
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) number.push_back(',');
    number.push_back(whole[i]);
  }
  number.push_back('.');
  number.push_back(static_cast<char>('0' + cents / 10));
  number.push_back(static_cast<char>('0' + cents % 10));

  // Blanks in front fill the field; a number too wide for it is marked with a "%".
  std::string text =
      number.size() <= kFieldWidth ? std::string(kFieldWidth - number.size(), ' ') : "%";
  text.append(number);
  // The thousands comma becomes the MHz point: 14,195.37 kHz reads 14.195.37.
  text[2] = '.';
  return text;
}

std::string OffsetText(int offset_10hz) {
  std::string text = NumberText(offset_10hz / 100.0);
  text.append(2, ' ');
  return text;
}

std::string FrequencyMhzText(int64_t freq_10hz) {
  return FrequencyNumberText(static_cast<double>(freq_10hz) / 100000.0);
}

bool FlagsSayTransmit(uint8_t flag1) { return flag1 >= kTransmitFlag; }

DecodedFlags DecodeFlags(uint8_t flag1, uint8_t flag2, uint8_t flag3) {
  DecodedFlags out;
  out.dual_text = kDualNone;
  for (const DualRow& row : kDualRows) {
    if (row.value == flag1) out.dual_text = row.text;
  }
  out.transmitting = FlagsSayTransmit(flag1);
  for (const VfoRow& row : kVfoRows) {
    if (flag2 >= row.low && flag2 <= row.high) out.vfo_text = row.text;
  }
  out.general_coverage = flag2 > 127;
  for (uint8_t value : kMainLockValues) {
    if (value == flag2) out.main_lock = true;
  }
  out.sub_lock = flag3 > 127;
  return out;
}

}  // namespace pelmo
