/*
 * Checks that one call of TransmitToggle flips the radio between receive and transmit, judged by
 * the frames sent, the tones sounded and the meter labels on rows 3 to 5. The fixture holds the
 * link, radio, speaker and screen that the toggle acts on, so its state carries over from one call
 * to the next within a test.
 */
#include "operator/transmit_toggle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

class TransmitToggleTest : public ::testing::Test {
 protected:
  void SetUp() override { s.OpenLinkOnBlankScreen(); }
  std::vector<int> TonesHz() const {
    std::vector<int> hz;
    for (const auto& tone : s.t.speaker.tones_only()) hz.push_back(tone.hz);
    return hz;
  }
  // Row text counts from 0 and screen columns from 1, so offset 53 is column 54 and the label
  // fills columns 54 to 64.
  std::string Label(int row) const { return s.t.Row(row).substr(53, 11); }
  int LabelColour(int row) const { return s.t.console.screen().CellAt(row, 54).fg; }

  StationFixture s;
};

TEST_F(TransmitToggleTest, EnterKeysTheRadioThenRelabelsTheMeterInLightRed) {
  s.t.console.WriteAt(4, 66, "+20 db    ");  // an average from the last poll
  TransmitToggle(s.station, SoundMode::kBeep);

  EXPECT_TRUE(s.link.transmitting());
  EXPECT_EQ(s.radio.FramesText(), std::vector<std::string>{"00 00 00 01 0F"});
  EXPECT_EQ(TonesHz(), (std::vector<int>{1500, 1000, 500}));
  // The falling signal follows the frame.
  EXPECT_GE(s.t.speaker.tones_only()[0].start_s, s.radio.frames()[0].time_s);
  EXPECT_EQ(Label(3), "Pwr Out = W");
  EXPECT_EQ(Label(4), "    Avg = W");
  EXPECT_EQ(Label(5), "   Peak = W");
  for (int row = 3; row <= 5; ++row) EXPECT_EQ(LabelColour(row), 12);
  // Only the first five characters of the old reading survive: the label's redraw blanks from
  // column 71, which takes the "b" of "db".
  EXPECT_EQ(s.t.Row(4).substr(65, 13), "+20 d        ");
  EXPECT_EQ(s.t.console.screen().fg(), 15);
}

TEST_F(TransmitToggleTest, EnterAgainSoundsTheRisingSignalBeforeTheRadioIsSwitchedBack) {
  s.link.Send(Transmit(true));  // keyed by someone else: a sharing program, say
  // Drops the keying frame, so that frame 0 below is the one the toggle sends.
  s.radio.ClearFrames();
  TransmitToggle(s.station, SoundMode::kVoice);

  EXPECT_FALSE(s.link.transmitting());
  EXPECT_EQ(s.radio.FramesText(), std::vector<std::string>{"00 00 00 00 0F"});
  EXPECT_EQ(TonesHz(), (std::vector<int>{500, 1000, 1500}));
  const auto last_tone = s.t.speaker.tones_only().back();
  // The tolerance absorbs floating-point rounding in the sum of start and duration.
  EXPECT_GE(s.radio.frames()[0].time_s, last_tone.start_s + last_tone.duration_s - 1e-9);
  EXPECT_EQ(Label(3), "S-Meter = S");
  EXPECT_EQ(Label(4), "    Avg = S");
  EXPECT_EQ(Label(5), "   Peak = S");
  for (int row = 3; row <= 5; ++row) EXPECT_EQ(LabelColour(row), 14);
}

TEST_F(TransmitToggleTest, SoundOffMakesNoTonesEitherWay) {
  TransmitToggle(s.station, SoundMode::kOff);
  // The second call finds the link transmitting after the first, so it sends the off frame.
  TransmitToggle(s.station, SoundMode::kOff);
  EXPECT_EQ(s.radio.FramesText(), (std::vector<std::string>{"00 00 00 01 0F", "00 00 00 00 0F"}));
  EXPECT_TRUE(s.t.speaker.sounds.empty());
  EXPECT_FALSE(s.link.transmitting());
}

}  // namespace
}  // namespace pelmo
