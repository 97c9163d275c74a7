/*
 * Runs StatusUpdate, and at the end PollStep, against a scripted radio and checks what reaches the
 * radio, the screen and the PollState. A test sets the radio's state or queues raw replies, runs a
 * number of passes, then compares the frames sent and the text and colours of the screen rows. The
 * fixture's PollState lives through a whole test and carries the counters that decide which
 * requests a pass sends. The number of passes already run therefore decides whether a change to
 * the flags or the channel can be seen yet.
 */
#include "link/status_update.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/poll_step.h"
#include "tests/support/scripted_radio.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

using Strings = std::vector<std::string>;
using Fields = ScriptedRadio::RecordFields;

constexpr char kMainRequest[] = "00 00 00 02 10";
constexpr char kBothRequest[] = "00 00 00 03 10";
constexpr char kChannelRequest[] = "00 00 00 01 10";
constexpr char kFlagsRequest[] = "00 00 00 00 FA";
constexpr char kMeterRequest[] = "00 00 00 00 F7";

// An 80-column row of blanks with the given texts at their columns.
std::string RowOf(std::initializer_list<std::pair<size_t, std::string_view>> texts) {
  // Columns count from 1 as on the screen, so column 15 starts at index 14. Each text replaces as
  // many blanks as it is long, which keeps the row at 80 characters as long as the text ends by
  // column 80.
  std::string row(80, ' ');
  for (const auto& [col, text] : texts) row.replace(col - 1, text.size(), text);
  return row;
}

std::vector<uint8_t> Bytes(const ScriptedRadio::Record& a) { return {a.begin(), a.end()}; }
std::vector<uint8_t> Bytes(const ScriptedRadio::Record& a, const ScriptedRadio::Record& b) {
  std::vector<uint8_t> out(a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

class StatusUpdateTest : public ::testing::Test {
 protected:
  StatusUpdateTest() {
    link.OpenLink("1");
    // Forgets whatever opening the link wrote, so a test's frame list starts with its own first
    // pass.
    radio.ClearFrames();
  }

  void Pass() { StatusUpdate(station, poll); }
  void Passes(int n) {
    for (int i = 0; i < n; ++i) Pass();
  }
  std::string Row(int row) const { return t.Row(row); }
  const Cell& CellAt(int row, int col) const { return t.console.screen().CellAt(row, col); }

  // The order of these members matters: radio uses t's clock, link takes the console and radio's
  // opener, and station refers to link. Each is built after what it needs and destroyed before it.
  TestConsole t;
  ScriptedRadio radio{&t.clock};
  RadioLink link{t.console, ComPorts{}, radio.Opener()};
  Station station{t.console, link};
  PollState poll;
};

TEST_F(StatusUpdateTest, VfosEveryPassFlagsEverySecondChannelEveryThird) {
  // Seven passes take in pass 6, where both rhythms meet and the channel is asked for before the
  // flags, and one pass after it.
  const Strings kPerPass[] = {
      {kMainRequest, kBothRequest},
      {kMainRequest, kBothRequest, kFlagsRequest},
      {kMainRequest, kBothRequest, kChannelRequest},
      {kMainRequest, kBothRequest, kFlagsRequest},
      {kMainRequest, kBothRequest},
      {kMainRequest, kBothRequest, kChannelRequest, kFlagsRequest},
      {kMainRequest, kBothRequest},
  };
  int pass = 0;
  for (const Strings& expected : kPerPass) {
    ++pass;
    radio.ClearFrames();
    Pass();
    EXPECT_EQ(radio.FramesText(), expected) << "pass " << pass;
    // A reply byte left unread here would be taken for the start of the next reply.
    EXPECT_EQ(radio.pending_bytes(), 0u) << "pass " << pass;
    EXPECT_EQ(link.bytes_owed(), 0);
  }
}

TEST_F(StatusUpdateTest, FirstPassWritesBothVfosAndLeavesFlagsChannelAndTxAlone) {
  radio.state().main_record = ScriptedRadio::MakeRecord({.freq_10hz = 1'419'576, .mode = 1});
  radio.state().sub_record =
      ScriptedRadio::MakeRecord({.freq_10hz = 705'000, .mode = 3, .filter = 0});
  // These flags and the channel would fill row 7 if the first pass read them; the row must stay
  // blank.
  radio.state().flags = {138, 200, 128, 0x10, 0x00};
  radio.state().channel = 4;
  link.Send(Transmit(true));

  Pass();
  EXPECT_EQ(Row(3), RowOf({{15, "14.195.76"}, {33, "USB  "}, {38, " 2.4 Khz"}}));
  EXPECT_EQ(Row(5), RowOf({{3, " *   *  * "}, {25, " 0   "}}));
  EXPECT_EQ(Row(7), RowOf({}));
  EXPECT_EQ(Row(9), RowOf({{15, " 7.050.00"}, {33, "AM   "}, {38, " 6.0 Khz"}}));
  EXPECT_EQ(Row(11), RowOf({{3, " *   *  * "}, {25, " 0   "}}));
  // The text kept for the caller has one decimal point, unlike the grouped 14.195.76 on the
  // screen.
  EXPECT_EQ(poll.freq_text, " 14.19576");
  EXPECT_EQ(poll.mode_text, "USB  ");
  EXPECT_TRUE(link.transmitting()) << "no flags read, so the transmit state is left as it was";
}

TEST_F(StatusUpdateTest, SecondPassShowsFlagsAndTheBannerThirdPassTheChannel) {
  radio.state().flags = {138, 200, 128, 0x10, 0x00};
  radio.state().channel = 4;

  Passes(2);
  EXPECT_EQ(Row(7), RowOf({{18, "DUAL                 "},
                           {40, "MEM"},
                           {45, "GEN"},
                           {55, " TX-< ON THE AIR >-TX  "}}));
  // The row string counts from 0, so index 39 is screen column 40.
  EXPECT_EQ(Row(5).substr(39, 4), "LOCK");
  EXPECT_EQ(Row(11).substr(39, 4), "LOCK");
  EXPECT_TRUE(link.transmitting());

  EXPECT_EQ(CellAt(7, 18).fg, 15);
  EXPECT_EQ(CellAt(7, 40).fg, 15);
  for (int col = 55; col < 55 + 23; ++col) {
    EXPECT_EQ(CellAt(7, col).fg, 12) << col;
    EXPECT_EQ(CellAt(7, col).bg, 1) << col;
  }
  for (const auto& [row, col] : {std::pair{7, 45}, {5, 40}, {11, 43}}) {
    EXPECT_EQ(CellAt(row, col).fg, 3) << row << "," << col;
  }

  Pass();
  // The radio counts channels from 0 and the screen from 1: channel 4 shows as 5.
  EXPECT_EQ(Row(7).substr(11, 4), " 5  ");
}

TEST_F(StatusUpdateTest, ReceiveClearsTheBannerAndMarksButKeepsTheVfoText) {
  radio.state().flags = {138, 200, 128, 0x10, 0x00};
  Passes(2);
  radio.state().flags = {10, 9, 127, 0x10, 0x00};
  // Two passes are needed: pass 3 asks for the channel only, and pass 4 reads the changed flags.
  Passes(2);
  // MEM is left from pass 2, since the new second flag byte, 9, brings no text of its own. GEN
  // does go.
  EXPECT_EQ(Row(7), RowOf({{12, " 1 "}, {18, "DUAL                 "}, {40, "MEM"}}));
  EXPECT_EQ(Row(5).substr(39, 4), "    ");
  EXPECT_EQ(Row(11).substr(39, 4), "    ");
  EXPECT_FALSE(link.transmitting());
  // The transmit banner is cleared one column wider than it is.
  EXPECT_EQ(CellAt(7, 78).fg, 15);
  EXPECT_EQ(CellAt(7, 79).fg, 7);
}

TEST_F(StatusUpdateTest, TheSubRecordIsTakenFromTheSecondHalfOfTheLongReply) {
  const auto main = ScriptedRadio::MakeRecord(
      {.freq_10hz = 1'419'576, .clarifier_state = 2, .offset_10hz = -100, .mode = 1});
  // The main half of the long reply differs, so reading it as the sub record shows.
  const auto stale_main = ScriptedRadio::MakeRecord({.freq_10hz = 2'100'000, .mode = 2});
  // The shown frequency includes the offset: 50,000 + 999 = 50,999 tens of hertz, or 509.99 kHz,
  // with the MHz places blank. For the main record, 1,419,576 - 100 gives 14.194.76.
  const auto sub = ScriptedRadio::MakeRecord({.freq_10hz = 50'000,
                                              .clarifier_state = 9,
                                              .offset_10hz = 999,
                                              .mode = 4,
                                              .filter = 128,
                                              .byte1 = 0xAB});
  // Canned replies go out in the order queued, so this one must answer the main request and the
  // double one the request for both VFOs.
  radio.QueueReply(Bytes(main));
  radio.QueueReply(Bytes(stale_main, sub));

  Pass();
  EXPECT_EQ(Row(3), RowOf({{15, "14.194.76"}, {33, "USB  "}, {38, " 2.4 Khz"}}));
  EXPECT_EQ(Row(5), RowOf({{3, " *   *  Rx"}, {25, "-1   "}}));
  EXPECT_EQ(Row(9), RowOf({{15, "  .509.99"}, {33, "FM   "}, {38, "         "}}));
  EXPECT_EQ(Row(11), RowOf({{3, "-RPT Tx * "}, {25, " 9.99   "}}));
  EXPECT_EQ(poll.freq_text, " 14.19476");
}

TEST_F(StatusUpdateTest, FieldsWithoutANewTextKeepTheOldOne) {
  radio.state().main_record = ScriptedRadio::MakeRecord({.freq_10hz = 1'425'000, .mode = 1});
  radio.state().sub_record = ScriptedRadio::MakeRecord({.freq_10hz = 705'000, .mode = 0});
  radio.state().flags = {0, 32, 0, 0x10, 0x00};
  Passes(2);
  // Stops the test here if VFO never appeared, as the later check that it is kept would then mean
  // nothing.
  ASSERT_EQ(Row(7).substr(39, 3), "VFO");

  // Mode bytes outside the table, filter code 4 with USB, a flag byte 2 without a VFO text.
  radio.state().main_record =
      ScriptedRadio::MakeRecord({.freq_10hz = 1'425'010, .mode = 7, .filter = 4});
  radio.state().sub_record =
      ScriptedRadio::MakeRecord({.freq_10hz = 705'010, .mode = 200, .filter = 100});
  radio.state().flags = {0, 9, 0, 0x10, 0x00};
  Passes(2);
  // The frequency moves on by 10 Hz while mode and filter keep their old texts, so an unknown mode
  // does not hold back the rest of the record.
  EXPECT_EQ(Row(3), RowOf({{15, "14.250.10"}, {33, "USB  "}, {38, " 2.4 Khz"}}));
  EXPECT_EQ(Row(9), RowOf({{15, " 7.050.10"}, {33, "LSB  "}, {38, " 2.4 Khz"}}));
  EXPECT_EQ(Row(7).substr(39, 3), "VFO");
  EXPECT_EQ(poll.mode_text, "USB  ");

  // Filter 4 with USB on the main VFO writes nothing, leaving a longer earlier text whole.
  radio.state().main_record = ScriptedRadio::MakeRecord({.freq_10hz = 1'425'000, .mode = 4});
  // FM blanks the filter field, so the next pass shows whether filter 4 writes there: the blanks
  // must stay.
  Pass();
  radio.state().main_record =
      ScriptedRadio::MakeRecord({.freq_10hz = 1'425'000, .mode = 1, .filter = 4});
  Pass();
  EXPECT_EQ(Row(3), RowOf({{15, "14.250.00"}, {33, "USB  "}, {38, "         "}}));
}

TEST_F(StatusUpdateTest, TheChannelFieldKeepsItsNumberBetweenChannelPasses) {
  radio.state().channel = 0;
  Passes(2);
  EXPECT_EQ(Row(7).substr(11, 4), "    ");
  Pass();
  EXPECT_EQ(Row(7).substr(11, 4), " 1  ");
  radio.state().channel = 98;
  // These are passes 4 and 5, with no channel request, so the old number stays until pass 6.
  Passes(2);
  EXPECT_EQ(Row(7).substr(11, 4), " 1  ");
  Pass();
  EXPECT_EQ(Row(7).substr(11, 4), " 99 ");
}

TEST_F(StatusUpdateTest, ColoursAreValuesOnBlueOnReturn) {
  // Six passes cover the four kinds: VFOs alone, with flags, with the channel, and with both. The
  // odd colours set before each one show that the pass itself sets the final ones.
  for (int pass = 1; pass <= 6; ++pass) {
    t.console.SetColor(12, 4);
    Pass();
    EXPECT_EQ(t.console.screen().fg(), 15) << pass;
    EXPECT_EQ(t.console.screen().bg(), 1) << pass;
  }
}

TEST_F(StatusUpdateTest, CallerCountersKeepTheirOwnRhythm) {
  PollState other;
  other.flag_poll_count = 1;  // this loop's next pass reads the flags
  radio.ClearFrames();
  StatusUpdate(station, other);
  EXPECT_EQ(radio.FramesText(), (Strings{kMainRequest, kBothRequest, kFlagsRequest}));
  // The fixture's own counter has not moved, because the count belongs to the PollState passed in.
  EXPECT_EQ(poll.flag_poll_count, 0);
}

TEST_F(StatusUpdateTest, PollStepReadsTheMeterFirstAndPutsTheCursorBack) {
  t.console.SetColor(14, 1);
  t.console.Locate(19, 56);
  PollStep(station, poll, SoundMode::kBeep, 30);
  EXPECT_EQ(radio.FramesText(), (Strings{kMeterRequest, kMainRequest, kBothRequest}));
  // The cursor returns to where the caller left it, but the colours do not: foreground 14 becomes
  // 15.
  EXPECT_EQ(t.console.screen().cursor_row(), 19);
  EXPECT_EQ(t.console.screen().cursor_col(), 56);
  // The screens written after a poll rely on its colours.
  EXPECT_EQ(t.console.screen().fg(), 15);
  EXPECT_EQ(t.console.screen().bg(), 1);
  EXPECT_EQ(poll.meter.meter_count, 1);
  // Trailing zeros are dropped: the radio's starting 14.250.00 is kept as 14.25.
  EXPECT_EQ(poll.freq_text, " 14.25");

  PollStep(station, poll, SoundMode::kBeep, 30);
  EXPECT_EQ(radio.FramesText().back(), kFlagsRequest);
  // The flag count starts again once the flags are read on the second pass, while the channel
  // count stands at 2, one short of its request.
  EXPECT_EQ(poll.flag_poll_count, 0);
  EXPECT_EQ(poll.channel_poll_count, 2);
}

}  // namespace
}  // namespace pelmo
