#include "sim/band_activity.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace pelmo::sim {
namespace {

// A small, fully specified generator, so that a seed gives the same bands on every build.
uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Between(double low, double high) { return low + (high - low) * Uniform(); }

 private:
  uint64_t Next() { return state_ = SplitMix(state_); }
  uint64_t state_;
};

// A value in [0, 1) fixed by its inputs: the flicker of the noise and the keying of stations.
double Hash01(uint64_t a, uint64_t b, uint64_t c) {
  return static_cast<double>(SplitMix(SplitMix(SplitMix(a) ^ b) ^ c) >> 11) * 0x1.0p-53;
}

struct Point {
  double x;
  double y;
};

double Interpolate(std::span<const Point> points, double x) {
  if (x <= points.front().x) return points.front().y;
  for (size_t i = 1; i < points.size(); ++i) {
    if (x <= points[i].x) {
      const Point& a = points[i - 1];
      const Point& b = points[i];
      return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    }
  }
  return points.back().y;
}

// Meter bytes at each S unit and every 10 dB over S9, taken from the middle of the ranges the
// radio's scale marks.
constexpr Point kSMeterScale[] = {
    {0, 0},    {6, 5},    {12, 10},   {18, 21},   {24, 33},   {30, 47},
    {36, 61},  {42, 72},  {48, 84},   {54, 95},   {64, 115},  {74, 130},
    {84, 148}, {94, 169}, {104, 190}, {114, 217}, {124, 245}, {130, 255},
};

// Meter bytes for the output powers the transmit scale marks.
constexpr Point kPowerScale[] = {
    {0, 0},     {1, 1},     {2, 3},     {4, 5},     {6, 7},     {8, 10},    {10, 21},   {12, 27},
    {14, 33},   {18, 40},   {22, 47},   {27, 53},   {30, 61},   {40, 72},   {50, 84},   {65, 95},
    {85, 115},  {100, 122}, {110, 130}, {125, 138}, {140, 148}, {160, 158}, {175, 169}, {195, 180},
    {210, 190}, {230, 204}, {250, 217}, {270, 229}, {290, 245}, {300, 255},
};

struct Band {
  uint32_t low_10hz;
  uint32_t high_10hz;
  double noise_db;  // the band's noise floor
  int stations;     // how many the seed scatters over it
  Emission kind;    // broadcast bands carry AM carriers, amateur bands speech and CW
};

// Amateur bands (lower end CW, the rest speech) and the busier broadcast bands.
constexpr Band kBands[] = {
    {180000, 200000, 18, 8, Emission::kSpeech},      // 160 m
    {350000, 400000, 16, 12, Emission::kSpeech},     // 80 m
    {590000, 620000, 14, 10, Emission::kCarrier},    // 49 m broadcast
    {700000, 730000, 13, 14, Emission::kSpeech},     // 40 m
    {940000, 990000, 12, 12, Emission::kCarrier},    // 31 m broadcast
    {1010000, 1015000, 10, 6, Emission::kKeyed},     // 30 m
    {1160000, 1210000, 10, 10, Emission::kCarrier},  // 25 m broadcast
    {1400000, 1435000, 8, 20, Emission::kSpeech},    // 20 m
    {1510000, 1580000, 8, 12, Emission::kCarrier},   // 19 m broadcast
    {1806800, 1816800, 6, 8, Emission::kSpeech},     // 17 m
    {2100000, 2145000, 5, 14, Emission::kSpeech},    // 15 m
    {2489000, 2499000, 4, 6, Emission::kSpeech},     // 12 m
    {2800000, 2970000, 3, 12, Emission::kSpeech},    // 10 m
};

// Outside the bands above: low frequencies are noisy, the upper HF quieter.
double GeneralNoiseDb(uint32_t freq_10hz) { return freq_10hz < 500000 ? 20 : 10; }

// Stations that are there whatever the seed: one on each start frequency of the radio, and the
// time signals, so the meter is lively from the first poll; and a medium-wave transmitter nearby
// on 1.008 MHz, strong enough to pin the meter at the top of its scale.
constexpr Station kFixedStations[] = {
    {100800, 6000, 140, 30, 3, 0.0, Emission::kCarrier},
    {705000, 2700, 44, 14, 8, 0.3, Emission::kSpeech},
    {500000, 6000, 40, 25, 10, 1.1, Emission::kCarrier},
    {1000000, 6000, 46, 21, 12, 2.0, Emission::kCarrier},
    {1419500, 2700, 66, 17, 12, 0.7, Emission::kSpeech},
    {1500000, 6000, 42, 23, 14, 2.9, Emission::kCarrier},
};

uint32_t Snap(double freq_10hz, uint32_t step_10hz) {
  return static_cast<uint32_t>(std::lround(freq_10hz / step_10hz)) * step_10hz;
}

void ScatterStations(const Band& band, Random& random, std::vector<Station>& out) {
  const double span = band.high_10hz - band.low_10hz;
  for (int i = 0; i < band.stations; ++i) {
    Station station;
    Emission kind = band.kind;
    double low = band.low_10hz;
    double high = band.high_10hz;
    if (kind == Emission::kSpeech) {
      // The bottom fifth of an amateur band is the CW segment.
      if (random.Uniform() < 0.3) {
        kind = Emission::kKeyed;
        high = low + span / 5;
      } else {
        low += span / 5;
      }
    }
    switch (kind) {
      case Emission::kCarrier:
        station.freq_10hz = Snap(random.Between(low, high), 500);  // 5 kHz channels
        station.bandwidth_hz = 6000;
        station.level_db = random.Between(30, 90);
        break;
      case Emission::kSpeech:
        station.freq_10hz = Snap(random.Between(low, high), 10);  // 100 Hz
        station.bandwidth_hz = 2700;
        station.level_db = random.Between(12, 80);
        break;
      case Emission::kKeyed:
        station.freq_10hz = static_cast<uint32_t>(random.Between(low, high));
        station.bandwidth_hz = 200;
        station.level_db = random.Between(10, 70);
        break;
    }
    station.emission = kind;
    station.fade_period_s = random.Between(6, 40);
    station.fade_depth_db = random.Between(2, 15);
    station.phase = random.Between(0, 2 * std::numbers::pi);
    out.push_back(station);
  }
}

// Signal lost outside the passband: the filter's skirts fall by 60 dB a kilohertz.
constexpr double kSkirtDbPerHz = 0.06;
// The noise flickers by up to this much from one tenth of a second to the next.
constexpr double kNoiseFlickerDb = 4;
constexpr double kFlickerSlotsPerSecond = 10;

double PowerSumDb(double a_db, double b_db) {
  const double high = std::max(a_db, b_db);
  const double low = std::min(a_db, b_db);
  return high + 10 * std::log10(1 + std::pow(10, (low - high) / 10));
}

}  // namespace

uint8_t SMeterByte(double level_db) {
  return static_cast<uint8_t>(
      std::clamp(std::lround(Interpolate(kSMeterScale, level_db)), 0L, 255L));
}

uint8_t PowerMeterByte(double watts) {
  return static_cast<uint8_t>(std::clamp(std::lround(Interpolate(kPowerScale, watts)), 0L, 255L));
}

BandActivity::BandActivity(uint32_t seed) : seed_(seed) {
  Random random(SplitMix(seed));
  stations_.assign(std::begin(kFixedStations), std::end(kFixedStations));
  for (const Band& band : kBands) ScatterStations(band, random, stations_);
  std::sort(stations_.begin(), stations_.end(),
            [](const Station& a, const Station& b) { return a.freq_10hz < b.freq_10hz; });
}

double BandActivity::NoiseFloorDb(uint32_t freq_10hz) const {
  for (const Band& band : kBands) {
    if (freq_10hz >= band.low_10hz && freq_10hz <= band.high_10hz) return band.noise_db;
  }
  return GeneralNoiseDb(freq_10hz);
}

double BandActivity::StationLevelDb(const Station& station, double time_s) const {
  const double now_s = std::max(time_s, 0.0);
  const double two_pi = 2 * std::numbers::pi;
  // Two slow waves at unrelated rates make the fading irregular.
  const double fade =
      0.6 * std::sin(two_pi * now_s / station.fade_period_s + station.phase) +
      0.4 * std::sin(two_pi * now_s / (station.fade_period_s * 0.37) + 2.3 * station.phase);
  double level = station.level_db + station.fade_depth_db * fade;
  const uint64_t id = station.freq_10hz;
  switch (station.emission) {
    case Emission::kCarrier:
      break;
    case Emission::kSpeech: {
      // Overs of about a minute, then a pause while the other side talks; syllables within.
      const double over = Hash01(seed_, id, static_cast<uint64_t>(now_s / 45));
      const double syllable = Hash01(seed_ ^ 0x5A5A, id, static_cast<uint64_t>(now_s * 4));
      if (over < 0.3) level = 0;
      level -= 12 * syllable;
      break;
    }
    case Emission::kKeyed: {
      const double key = Hash01(seed_ ^ 0xC3C3, id, static_cast<uint64_t>(now_s * 8));
      if (key < 0.4) level = 0;
      break;
    }
  }
  return std::max(level, 0.0);
}

double BandActivity::ReceiveLevelDb(uint32_t freq_10hz, uint32_t bandwidth_hz, double now_s) const {
  const auto slot = static_cast<uint64_t>(std::max(now_s, 0.0) * kFlickerSlotsPerSecond);
  double level = NoiseFloorDb(freq_10hz) + kNoiseFlickerDb * (Hash01(seed_, slot, 77) - 0.5);
  // Stations more than this far away cannot reach the meter through the skirts.
  constexpr uint32_t kReach10Hz = 2000;
  const auto first = std::lower_bound(stations_.begin(), stations_.end(),
                                      freq_10hz - std::min(freq_10hz, kReach10Hz),
                                      [](const Station& s, uint32_t f) { return s.freq_10hz < f; });
  for (auto it = first; it != stations_.end() && it->freq_10hz <= freq_10hz + kReach10Hz; ++it) {
    const double distance_hz = 10.0 * std::abs(static_cast<double>(it->freq_10hz) - freq_10hz);
    const double overlap_hz = (static_cast<double>(it->bandwidth_hz) + bandwidth_hz) / 2;
    const double loss_db = std::max(0.0, distance_hz - overlap_hz) * kSkirtDbPerHz;
    const double heard = StationLevelDb(*it, now_s) - loss_db;
    if (heard > 0) level = PowerSumDb(level, heard);
  }
  return level;
}

uint8_t BandActivity::ReceiveMeterByte(uint32_t freq_10hz, uint32_t bandwidth_hz,
                                       double now_s) const {
  return SMeterByte(ReceiveLevelDb(freq_10hz, bandwidth_hz, now_s));
}

uint8_t BandActivity::TransmitMeterByte(double watts, double now_s) const {
  const auto slot = static_cast<uint64_t>(std::max(now_s, 0.0) * kFlickerSlotsPerSecond);
  const double waver = 1 + 0.04 * (Hash01(seed_, slot, 99) - 0.5);
  return PowerMeterByte(watts * waver);
}

}  // namespace pelmo::sim
