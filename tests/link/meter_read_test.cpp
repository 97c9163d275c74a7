/*
 * Runs single passes of the meter display against a scripted radio and checks the screen rows, the
 * running figures and the sounds. A pass asks for the meter once and takes five bytes: the first
 * goes to row 3 as it is, the second into the average on row 4, the third into the peak on row 5.
 * Average and peak live in the poll state and carry over from pass to pass, so a test that tries
 * several cases clears them in between.
 */
#include "link/meter_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/command_set.h"
#include "tests/support/scripted_radio.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

using Strings = std::vector<std::string>;
using Meter = std::array<uint8_t, 5>;

// An 80-column row of blanks with the given texts at their columns.
std::string RowOf(std::initializer_list<std::pair<int, std::string_view>> texts) {
  // Columns count from 1 as on the screen, so column 66 is index 65. Each text replaces as many
  // blanks as it is long, which keeps the row at 80 characters.
  std::string row(80, ' ');
  for (const auto& [col, text] : texts) row.replace(col - 1, text.size(), text);
  return row;
}

class MeterReadTest : public ::testing::Test {
 protected:
  // Frames are cleared after opening, so a test sees only what its own passes send.
  MeterReadTest() {
    link.OpenLink("1");
    radio.ClearFrames();
  }

  // Plays one pass with the given reply. A transmit frame goes out first only when the direction
  // changes, so receive-only tests find nothing but meter requests among the frames.
  void Pass(const Meter& reply, bool transmitting = false,
            SoundMode sound_mode = SoundMode::kBeep) {
    radio.state().meter = reply;
    // The link knows the direction from the transmit frames it carries.
    if (link.transmitting() != transmitting) link.Send(Transmit(transmitting));
    MeterRead(station, poll, sound_mode, reset_limit);
  }
  // The three value texts of the meter box, columns 66 to 75.
  Strings Box() const {
    // Index 65 is column 66. Ten columns are taken although the usual text is nine wide, so "9 + 5
    // db " comes back with one more blank.
    return {t.Row(3).substr(65, 10), t.Row(4).substr(65, 10), t.Row(5).substr(65, 10)};
  }
  int Ticks() const {
    int n = 0;
    for (const auto& s : t.speaker.tones_only()) n += s.hz == 1000 ? 1 : 0;
    return n;
  }

  // The order of the members matters: the radio uses the console's clock, the link uses the
  // radio's opener, and the station refers to the link.
  TestConsole t;
  ScriptedRadio radio{&t.clock};
  RadioLink link{t.console, ComPorts{}, radio.Opener()};
  Station station{t.console, link};
  PollState poll;
  // A reference into the poll state, so assigning an empty value to it clears what the next pass
  // reads.
  MeterState& meter = poll.meter;
  double reset_limit = 30;
};

TEST_F(MeterReadTest, FirstPassWritesTimeAndThreeTextsAndConsumesTheReply) {
  Pass({110, 120, 130, 7, 9});
  EXPECT_EQ(radio.FramesText(), Strings{"00 00 00 00 F7"});
  // Bytes four and five are not shown, yet they must be read too, or they would be left in front
  // of the next reply.
  EXPECT_EQ(radio.pending_bytes(), 0u);
  EXPECT_EQ(link.bytes_owed(), 0);
  EXPECT_EQ(t.Row(1), RowOf({{65, "12:00:00"}}));
  EXPECT_EQ(t.Row(3), RowOf({{66, "9 + 5 db "}}));
  EXPECT_EQ(t.Row(4), RowOf({{66, "9 +15 db "}}));
  EXPECT_EQ(t.Row(5), RowOf({{66, "9 +20 db "}}));
  EXPECT_EQ(meter.meter_count, 1);
  EXPECT_EQ(meter.meter_sum, 120);
  EXPECT_EQ(meter.meter_average, 120);
  EXPECT_EQ(meter.meter_reading, 130);
  EXPECT_EQ(meter.meter_peak, 130);
  EXPECT_EQ(t.console.screen().fg(), 15);
  EXPECT_EQ(t.console.screen().bg(), 1);
}

// A reply found short is noise on the line: the meter is asked again and all three readings
// come from the new reply, none from the short one.
TEST_F(MeterReadTest, AShortReplyGivesNoneOfItsBytes) {
  // Four bytes of 255 would show as top of the scale and tick, so any use of the short reply would
  // be noticed below.
  radio.QueueReply({255, 255, 255, 255});
  Pass({110, 120, 130, 7, 9});
  EXPECT_EQ(radio.FramesText(), (Strings{"00 00 00 00 F7", "00 00 00 00 F7"}));
  EXPECT_EQ(Box(), (Strings{"9 + 5 db  ", "9 +15 db  ", "9 +20 db  "}));
  EXPECT_EQ(meter.meter_sum, 120);
  EXPECT_EQ(Ticks(), 0);
}

TEST_F(MeterReadTest, AnAverageBetweenTwoRangesLeavesTheRowAsItWas) {
  Pass({0, 5, 0, 0, 0});
  ASSERT_EQ(Box()[1], "1         ");
  Pass({0, 6, 0, 0, 0});
  // 5 and 6 average 5.5, which lies above the range ending at 5 and below the one starting at 6.
  // The third pass makes it 18 / 3 = 6, and the text changes.
  EXPECT_EQ(meter.meter_average, 5.5);
  EXPECT_EQ(Box()[1], "1         ") << "5.5 is not rounded into the 6 to 8 range";
  Pass({0, 7, 0, 0, 0});
  EXPECT_EQ(Box()[1], "1.5       ");
}

TEST_F(MeterReadTest, PeakHoldsTheHighestReadingUntilAReset) {
  // High enough that no reset falls within the four passes.
  reset_limit = 100;
  const uint8_t kReadings[] = {50, 200, 120, 0};
  const char* const kPeaks[] = {"5         ", "9 +55 db  ", "9 +55 db  ", "9 +55 db  "};
  for (size_t i = 0; i < std::size(kReadings); ++i) {
    Pass({0, 0, kReadings[i], 0, 0});
    EXPECT_EQ(Box()[2], kPeaks[i]) << i;
    EXPECT_EQ(meter.meter_reading, kReadings[i]);
  }
}

TEST_F(MeterReadTest, ResetsThinTheAverageAndRestartThePeak) {
  struct Case {
    double limit;
    std::vector<int> reset_passes;
  };
  // A reset divides count and sum by ten. With limit 10 the count falls from 10 to 1 and needs
  // nine more passes, giving 10, 19, 28; with limit 30 it falls to 3 and needs 27, giving 30, 57,
  // 84.
  const Case kCases[] = {
      {10, {10, 19, 28, 37}},
      {30, {30, 57, 84}},
      // A reset value that was not a number: every pass resets.
      {0, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit);
    meter = {};
    reset_limit = c.limit;
    std::vector<int> resets;
    double expected_peak = 0;
    // The cap of 100 passes ends the loop if the resets never come; the last one expected is pass
    // 84.
    for (int pass = 1; resets.size() < c.reset_passes.size() && pass <= 100; ++pass) {
      // Falling readings: only a reset can bring the peak down to the current one.
      const auto reading = static_cast<uint8_t>(250 - pass);
      const double count_before = meter.meter_count;
      Pass({0, 100, reading, 0, 0});
      expected_peak = std::max<double>(expected_peak, reading);
      // A plain pass adds exactly one to the count, so anything less means a reset: with limit 10,
      // 9 is followed by 1 instead of 10.
      if (meter.meter_count < count_before + 1) {
        resets.push_back(pass);
        expected_peak = reading;
      }
      EXPECT_EQ(meter.meter_peak, expected_peak) << pass;
      EXPECT_DOUBLE_EQ(meter.meter_average, 100) << pass;
    }
    EXPECT_EQ(resets, c.reset_passes);
  }
}

TEST_F(MeterReadTest, TheTenthPassOfLimitTenLeavesOneSample) {
  reset_limit = 10;
  for (int pass = 1; pass <= 9; ++pass) Pass({0, 40, 200, 0, 0});
  // Ten samples of 40 make 400, and the reset leaves a sum of 40 with a count of 1, so the average
  // holds. The peak drops from 200 to this pass's 12.
  Pass({0, 40, 12, 0, 0});
  EXPECT_DOUBLE_EQ(meter.meter_count, 1);
  EXPECT_DOUBLE_EQ(meter.meter_sum, 40);
  EXPECT_DOUBLE_EQ(meter.meter_average, 40);
  EXPECT_EQ(meter.meter_peak, 12);
  EXPECT_EQ(Box()[2], "2.5       ");
}

TEST_F(MeterReadTest, TopOfTheScaleTicksOnEveryRowThatShowsItWhenReceivingWithSound) {
  struct Case {
    Meter reply;
    bool transmitting;
    SoundMode sound_mode;
    int ticks;
  };
  constexpr SoundMode kOff = SoundMode::kOff;
  constexpr SoundMode kBeep = SoundMode::kBeep;
  constexpr SoundMode kVoice = SoundMode::kVoice;
  const Case kCases[] = {
      {{255, 255, 255, 0, 0}, false, kBeep, 3}, {{255, 255, 255, 0, 0}, false, kVoice, 3},
      {{255, 255, 255, 0, 0}, false, kOff, 0},  {{255, 255, 255, 0, 0}, true, kBeep, 0},
      {{255, 0, 0, 0, 0}, false, kBeep, 1},     {{254, 254, 254, 255, 255}, false, kVoice, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "tx " << c.transmitting << " sound " << static_cast<int>(c.sound_mode) << " "
                 << int{c.reply[0]} << "/" << int{c.reply[1]});
    // Without this, a peak of 255 from an earlier case would tick again in the case where only the
    // first byte is at the top.
    meter = {};
    t.speaker.sounds.clear();
    Pass(c.reply, c.transmitting, c.sound_mode);
    EXPECT_EQ(Ticks(), c.ticks);
    EXPECT_EQ(t.speaker.tones_only().size(), static_cast<size_t>(c.ticks));
  }
}

TEST_F(MeterReadTest, AnAverageJustBelowTheTopDoesNotTick) {
  Pass({0, 255, 0, 0, 0});
  // The first pass ticks for its average of 255, and that sound must not count for the second.
  t.speaker.sounds.clear();
  Pass({0, 254, 0, 0, 0});
  EXPECT_EQ(meter.meter_average, 254.5);
  EXPECT_EQ(Ticks(), 0);
  EXPECT_EQ(Box()[1], "> 9+75 db ") << "254.5 is in no range, the row keeps its text";
}

TEST_F(MeterReadTest, TransmitShowsWatts) {
  Pass({0, 255, 47}, true);
  EXPECT_EQ(t.Row(3), RowOf({{66, "1        "}}));
  EXPECT_EQ(t.Row(4), RowOf({{66, "over 300 "}}));
  // The 22-watt text is one column wider than the others.
  EXPECT_EQ(t.Row(5), RowOf({{66, "22        "}}));
  // 40 is below the 47 already held, so the peak text stays.
  Pass({0, 255, 40}, true);
  EXPECT_EQ(Box()[2], "22        ");
  Pass({0, 255, 60}, true);
  EXPECT_EQ(Box()[2], "30        ") << "the peak follows the highest reading, 60";
}

}  // namespace
}  // namespace pelmo
