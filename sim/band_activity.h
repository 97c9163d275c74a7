#pragma once

#include <cstdint>
#include <vector>

namespace pelmo::sim {

// How a simulated station sounds on the meter.
enum class Emission : uint8_t {
  kCarrier,  // AM broadcast, time signals: steady, fading only
  kSpeech,   // SSB: talks in bursts with pauses between overs
  kKeyed,    // CW: keyed on and off
};

struct Station {
  uint32_t freq_10hz = 0;
  uint32_t bandwidth_hz = 0;
  double level_db = 0;  // above S0 (S9 is 54 dB), before fading
  double fade_period_s = 10;
  double fade_depth_db = 0;
  double phase = 0;  // of the fading, in radians
  Emission emission = Emission::kCarrier;
};

// Signal levels in dB above S0; one S unit is 6 dB, so S9 is 54 dB and S9+60 is 114 dB.
inline constexpr double kS9Db = 54;

// The radio's meter byte for a received level.
uint8_t SMeterByte(double level_db);
// The meter byte for an output power while transmitting.
uint8_t PowerMeterByte(double watts);

// The simulated bands: a noise floor that depends on the band, and a fixed set of stations drawn
// from the seed (plus a few that are always there), each with its bandwidth and slow fading. The
// same seed and time always give the same reading.
class BandActivity {
 public:
  explicit BandActivity(uint32_t seed);

  // What the receiver hears tuned to freq_10hz through a filter of bandwidth_hz.
  double ReceiveLevelDb(uint32_t freq_10hz, uint32_t bandwidth_hz, double now_s) const;
  uint8_t ReceiveMeterByte(uint32_t freq_10hz, uint32_t bandwidth_hz, double now_s) const;
  // The transmit meter wavers a little around the output power.
  uint8_t TransmitMeterByte(double watts, double now_s) const;

  double NoiseFloorDb(uint32_t freq_10hz) const;
  // A station's level at now_s at its own frequency, fading and keying included.
  double StationLevelDb(const Station& station, double now_s) const;
  const std::vector<Station>& stations() const { return stations_; }

 private:
  uint32_t seed_;
  std::vector<Station> stations_;  // sorted by frequency
};

}  // namespace pelmo::sim
