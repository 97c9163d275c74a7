/*
 * Checks how a meter value becomes the text of the meter box and when it makes the speaker tick.
 * Both functions depend on their arguments alone, so the tests are tables of values on either side
 * of the range limits. Values are doubles because averages are decoded too, and a fraction can
 * fall between two ranges.
 */
#include "link/meter_decoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace pelmo {
namespace {

// An empty optional means that the scale has no text for the value, which is different from a text
// of blanks.
struct Case {
  double value;
  std::optional<std::string_view> receive;
  std::optional<std::string_view> transmit;
};

TEST(MeterScaleText, RangeBoundariesInBothColumns) {
  const Case kCases[] = {
      {0, "0        ", "1        "},
      {1, "0        ", "1        "},
      {2, ".5       ", "2        "},
      {8, "1.5      ", "6        "},
      {9, "2        ", "8        "},
      {18, "2.5      ", "8        "},
      {19, "3        ", "10       "},
      {43, "4.5      ", "18       "},
      {44, "5        ", "22        "},
      {50, "5        ", "22        "},
      {51, "5.5      ", "27       "},
      {99, "9        ", "65       "},
      {100, "9 + 5 db ", "65       "},
      {111, "9 + 5 db ", "65       "},
      {112, "9 +10 db ", "85       "},
      {120, "9 +15 db ", "100      "},
      {236, "9 +70 db ", "290      "},
      {254, "9 +70 db ", "290      "},
      {255, "> 9+75 db", "over 300 "},
      // Averages between two whole-number ranges have no text.
      {5.5, std::nullopt, std::nullopt},
      {1.5, std::nullopt, std::nullopt},
      {254.5, std::nullopt, std::nullopt},
      {111.5, std::nullopt, std::nullopt},
      // A fraction inside a range has that range's text.
      {120.25, "9 +15 db ", "100      "},
  };
  // One value is looked up in both columns, since the receive and transmit texts come from the
  // same ranges: 44 to 50 reads 5 on receive and 22 on transmit.
  for (const Case& c : kCases) {
    EXPECT_EQ(MeterScaleText(c.value, false), c.receive) << c.value;
    EXPECT_EQ(MeterScaleText(c.value, true), c.transmit) << c.value;
  }
}

// The width matters to whoever writes or reads the text on the screen: ten columns must be set
// aside, though the neighbouring texts fill nine.
TEST(MeterScaleText, TwentyTwoWattsIsTenCharactersWide) {
  EXPECT_EQ(MeterScaleText(47, true)->size(), 10u);
  EXPECT_EQ(MeterScaleText(47, false)->size(), 9u);
  EXPECT_EQ(MeterScaleText(52, true)->size(), 9u);
}

TEST(MeterTicks, OnlyAReceiveReadingOfExactly255WithSoundOn) {
  struct TickCase {
    double value;
    bool transmitting;
    SoundMode sound_mode;
    bool ticks;
  };
  constexpr SoundMode kOff = SoundMode::kOff;
  constexpr SoundMode kBeep = SoundMode::kBeep;
  constexpr SoundMode kVoice = SoundMode::kVoice;
  constexpr TickCase kCases[] = {
      {255, false, kBeep, true}, {255, false, kVoice, true}, {255, false, kOff, false},
      {255, true, kBeep, false}, {254, false, kBeep, false}, {254.9, false, kVoice, false},
      {0, false, kBeep, false},
  };
  // The comparison is with exactly 255 and nothing is rounded, so 254.9 stays silent.
  for (const TickCase& c : kCases) {
    EXPECT_EQ(MeterTicks(c.value, c.transmitting, c.sound_mode), c.ticks)
        << c.value << " tx " << c.transmitting << " sound " << static_cast<int>(c.sound_mode);
  }
}

}  // namespace
}  // namespace pelmo
