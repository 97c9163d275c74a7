#include "calldb/adif_bands.h"

#include <algorithm>
#include <array>

#include "device/ascii_text.h"

namespace pelmo {

namespace {

// ADIF's bands within the FT-1000D's reach (100 kHz to 30 MHz), their edges in MHz, both edges
// belonging to the band.
struct BandRow {
  std::string_view name;
  double lowest_mhz;
  double highest_mhz;
};
constexpr auto kBands = std::to_array<BandRow>({
    {"2190m", 0.1357, 0.1378},
    {"630m", 0.472, 0.479},
    {"560m", 0.501, 0.504},
    {"160m", 1.8, 2.0},
    {"80m", 3.5, 4.0},
    {"60m", 5.06, 5.45},
    {"40m", 7.0, 7.3},
    {"30m", 10.1, 10.15},
    {"20m", 14.0, 14.35},
    {"17m", 18.068, 18.168},
    {"15m", 21.0, 21.45},
    {"12m", 24.89, 24.99},
    {"10m", 28.0, 29.7},
});

// The names of ADIF's bands above the FT-1000D's reach: a contact of another program may have
// been made there, and the log keeps its band where the record gives no frequency.
constexpr auto kHigherBandNames = std::to_array<std::string_view>({
    "6m",
    "4m",
    "2m",
    "1.25m",
    "70cm",
    "33cm",
    "23cm",
    "13cm",
    "9cm",
    "6cm",
    "3cm",
    "1.25cm",
    "6mm",
    "4mm",
    "2.5mm",
    "2mm",
    "1mm",
});

}  // namespace

std::optional<std::string_view> BandOfFrequency(double freq_mhz) {
  for (const BandRow& band : kBands) {
    if (freq_mhz >= band.lowest_mhz && freq_mhz <= band.highest_mhz) return band.name;
  }
  return std::nullopt;
}

std::optional<std::string> AdifBandName(std::string_view text) {
  const std::string lower = LoweredAscii(WithoutOuterBlanks(text));
  const bool near = std::any_of(kBands.begin(), kBands.end(),
                                [&](const BandRow& band) { return band.name == lower; });
  const bool higher =
      std::find(kHigherBandNames.begin(), kHigherBandNames.end(), lower) != kHigherBandNames.end();
  if (!near && !higher) return std::nullopt;
  return lower;
}

}  // namespace pelmo
