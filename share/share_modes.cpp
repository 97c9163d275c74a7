#include "share/share_modes.h"

#include <algorithm>
#include <array>

namespace pelmo {

namespace {

// The record's mode byte and filter mark as Hamlib names them. RTTY on its upper side is
// RTTYR; PKT is PKTLSB or, marked, FM-D (Hamlib's first name for PKTFM).
constexpr uint8_t kFilterVariant = 128;
constexpr uint8_t kFilterCodeMask = 0x07;
constexpr uint8_t kModeByteAm = 3;
constexpr uint8_t kModeByteFm = 4;
constexpr uint8_t kModeByteRtty = 5;
constexpr uint8_t kModeBytePkt = 6;
constexpr uint8_t kAmNarrowFilter = 4;
// The radio reports its AM narrow filter as 4 or as 100.
constexpr uint8_t kAmNarrowFilterAlt = 100;

enum class Width { kFixed, kFilter };

// The modes the radio has, with the mode code 0x0C takes and whether a filter can be chosen.
struct ModeRow {
  std::string_view name;
  Mode mode;
  Width width;
};

constexpr auto kModes = std::to_array<ModeRow>({
    {"LSB", Mode::kLsb, Width::kFilter},
    {"USB", Mode::kUsb, Width::kFilter},
    {"CW", Mode::kCwWide, Width::kFilter},
    {"AM", Mode::kAmWide, Width::kFixed},
    {"FM", Mode::kFm, Width::kFixed},
    {"RTTY", Mode::kRttyLsb, Width::kFilter},
    {"RTTYR", Mode::kRttyUsb, Width::kFilter},
    {"PKTLSB", Mode::kPktLsb, Width::kFilter},
    {"PKTFM", Mode::kPktFm, Width::kFixed},
    // Hamlib's other names of the same modes.
    {"RTTY-R", Mode::kRttyUsb, Width::kFilter},
    {"LSB-D", Mode::kPktLsb, Width::kFilter},
    {"FM-D", Mode::kPktFm, Width::kFixed},
});

// The filters, narrowest first, with the widths they pass.
struct FilterRow {
  int width_hz;
  Bandwidth bandwidth;
};
constexpr auto kFilters = std::to_array<FilterRow>({
    {250, Bandwidth::k250Hz},
    {500, Bandwidth::k500Hz},
    {2000, Bandwidth::k2000Hz},
    {2400, Bandwidth::k2400Hz},
});
constexpr int kAmWideHz = 6000;
constexpr int kAmNarrowHz = 2400;
constexpr int kFmHz = 8000;
// Passband 0 asks for the mode's normal filter, -1 for the filter to stay as it is.
constexpr int kNormalPassband = 0;
constexpr int kKeepPassband = -1;
constexpr int kWidestPassbandHz = kAmWideHz;

}  // namespace

std::string ShareModeName(const VfoReading& vfo) {
  constexpr auto kNames =
      std::to_array<std::string_view>({"LSB", "USB", "CW", "AM", "FM", "RTTY", "PKTLSB"});
  const bool variant = (vfo.filter & kFilterVariant) != 0;
  if (vfo.mode == kModeByteRtty && variant) return "RTTYR";
  if (vfo.mode == kModeBytePkt && variant) return "FM-D";
  return vfo.mode < kNames.size() ? std::string(kNames[vfo.mode]) : "None";
}

int SharePassbandHz(const VfoReading& vfo) {
  const uint8_t code = vfo.filter & kFilterCodeMask;
  if (vfo.mode == kModeByteFm || (vfo.mode == kModeBytePkt && (vfo.filter & kFilterVariant))) {
    return kFmHz;
  }
  if (vfo.mode == kModeByteAm) {
    const bool narrow = code == kAmNarrowFilter || vfo.filter == kAmNarrowFilterAlt;
    return narrow ? kAmNarrowHz : kAmWideHz;
  }
  for (const FilterRow& row : kFilters) {
    if (static_cast<uint8_t>(row.bandwidth) == code) return row.width_hz;
  }
  return kFilters.back().width_hz;
}

// The narrowest filter that passes the width asked for; the widest for anything wider.
namespace {

Bandwidth FilterFor(int width_hz) {
  for (const FilterRow& row : kFilters) {
    if (width_hz <= row.width_hz) return row.bandwidth;
  }
  return kFilters.back().bandwidth;
}

}  // namespace

std::optional<std::vector<Frame>> ShareModeFrames(std::string_view name, double width, Vfo vfo) {
  const auto row = std::find_if(kModes.begin(), kModes.end(), [name](const ModeRow& candidate) {
    return candidate.name == name;
  });
  if (row == kModes.end() || width < kKeepPassband) return std::nullopt;
  // Any width past the widest filter asks for the widest.
  const int width_hz = static_cast<int>(std::min(width, double{kWidestPassbandHz}));
  Mode mode = row->mode;
  if (mode == Mode::kAmWide && width_hz > 0 && width_hz <= kAmNarrowHz) mode = Mode::kAmNarrow;
  std::vector<Frame> frames = {SetMode(ModeCode(mode, vfo))};
  if (row->width == Width::kFilter && width_hz != kKeepPassband) {
    const int wanted_hz = width_hz == kNormalPassband ? kFilters.back().width_hz : width_hz;
    frames.push_back(SetBandwidth(BandwidthCode(FilterFor(wanted_hz), vfo)));
  }
  return frames;
}

}  // namespace pelmo
