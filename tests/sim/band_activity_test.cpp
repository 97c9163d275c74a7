#include "sim/band_activity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace pelmo::sim {
namespace {

TEST(BandActivity, SameSeedAndTimeGiveTheSameReadings) {
  const BandActivity a(7);
  const BandActivity b(7);
  const BandActivity other(8);
  ASSERT_EQ(a.stations().size(), b.stations().size());
  bool seeds_differ = false;
  for (size_t i = 0; i < a.stations().size(); ++i) {
    EXPECT_EQ(a.stations()[i].freq_10hz, b.stations()[i].freq_10hz);
    seeds_differ |= a.stations()[i].freq_10hz != other.stations()[i].freq_10hz;
  }
  EXPECT_TRUE(seeds_differ) << "another seed scatters other stations";
  // Seed 7 exactly: the six fixed stations and 144 scattered ones, the lowest scattered one a
  // CW signal at 1.832.23 MHz, and the 20 m start frequency near S9+18 at the first poll.
  EXPECT_EQ(a.stations().size(), 150u);
  EXPECT_EQ(a.stations()[1].freq_10hz, 183223u);
  EXPECT_EQ(a.ReceiveMeterByte(1419500, 2400, 0), 127);
  for (double t = 0; t < 30; t += 0.7) {
    for (const uint32_t freq : {1419500u, 705000u, 2120000u, 1000000u}) {
      EXPECT_EQ(a.ReceiveMeterByte(freq, 2400, t), b.ReceiveMeterByte(freq, 2400, t));
    }
  }
}

TEST(BandActivity, AScanOverTheBandFindsStationsAboveTheFloor) {
  const BandActivity band(3);
  const double floor_db = band.NoiseFloorDb(1420000);
  // A scan of 20 m in 1 kHz steps, as the program's scan would run it, at one moment.
  int above = 0;
  uint8_t peak = 0;
  for (uint32_t freq = 1400000; freq <= 1435000; freq += 100) {
    const uint8_t reading = band.ReceiveMeterByte(freq, 2400, 12.0);
    peak = std::max(peak, reading);
    if (reading > SMeterByte(floor_db + 18)) ++above;
  }
  EXPECT_GE(above, 3) << "several signals three S units over the noise";
  EXPECT_GE(peak, SMeterByte(kS9Db)) << "at least one S9 signal";
  // Far from every station the meter rests near the floor.
  const uint8_t quiet = band.ReceiveMeterByte(1450000, 2400, 12.0);
  EXPECT_LE(quiet, SMeterByte(band.NoiseFloorDb(1450000) + 3));
}

TEST(BandActivity, TheMeterMovesWithFadingAndKeying) {
  const BandActivity band(1);
  std::set<uint8_t> readings;
  for (double t = 0; t < 60; t += 0.2) readings.insert(band.ReceiveMeterByte(1419500, 2400, t));
  EXPECT_GE(readings.size(), 10u);
  EXPECT_EQ(readings.size(), 56u) << "seed 1 at 14.195.00 MHz";
}

TEST(BandActivity, ALocalTransmitterPinsTheMeterAtTheTopOfTheScale) {
  for (const uint32_t seed : {1u, 9u}) {
    const BandActivity band(seed);
    for (double t = 0; t < 60; t += 0.5) {
      EXPECT_EQ(band.ReceiveMeterByte(100800, 2400, t), 255) << "seed " << seed << " at " << t;
    }
    EXPECT_LT(band.ReceiveMeterByte(101800, 2400, 3.0), SMeterByte(kS9Db)) << "10 kHz away";
  }
}

TEST(BandActivity, ANarrowFilterRejectsANeighbour) {
  const BandActivity band(1);
  // Find a CW station and listen 600 Hz beside it.
  const auto cw = std::find_if(band.stations().begin(), band.stations().end(),
                               [](const Station& s) { return s.emission == Emission::kKeyed; });
  ASSERT_NE(cw, band.stations().end());
  // Pick a moment when the station is keyed down, so both filters hear it.
  double t = 0;
  while (band.StationLevelDb(*cw, t) <= 0) t += 0.125;
  const uint32_t beside = cw->freq_10hz + 60;
  EXPECT_GT(band.ReceiveLevelDb(beside, 2400, t), band.ReceiveLevelDb(beside, 250, t) + 10);
}

TEST(MeterScales, LevelsAndPowersLandInTheirScaleRanges) {
  struct Case {
    double value;
    int low;
    int high;
  };
  const Case s_meter[] = {
      {0, 0, 1},        // S0
      {6, 4, 5},        // S1
      {30, 44, 50},     // S5
      {54, 91, 99},     // S9
      {74, 126, 134},   // S9+20
      {114, 212, 222},  // S9+60
      {254, 255, 255}, {-20, 0, 0},
  };
  for (const Case& c : s_meter) {
    EXPECT_GE(SMeterByte(c.value), c.low) << c.value;
    EXPECT_LE(SMeterByte(c.value), c.high) << c.value;
  }
  const Case power[] = {
      {0, 0, 1}, {10, 19, 23}, {25, 44, 56}, {50, 78, 90}, {100, 119, 125}, {400, 255, 255},
  };
  for (const Case& c : power) {
    EXPECT_GE(PowerMeterByte(c.value), c.low) << c.value;
    EXPECT_LE(PowerMeterByte(c.value), c.high) << c.value;
  }
  // Between two marks of a scale the byte goes in a straight line.
  EXPECT_EQ(SMeterByte(59), 105);      // halfway from S9 (95) to S9+10 (115)
  EXPECT_EQ(PowerMeterByte(75), 105);  // halfway from 65 W (95) to 85 W (115)
}

}  // namespace
}  // namespace pelmo::sim
