#include "calldb/call_book.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link/command_set.h"
#include "tests/calldb/call_book_fixture.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

const std::string kUnderscores(80, '_');
const std::string kBlankRow(80, ' ');

TEST(CallBook, OpensWithItsTitleAndAsksForTheCallSign) {
  CallBookFixture b;
  b.Run(kEscKey);
  ASSERT_FALSE(b.looks.empty());
  const Look& start = b.looks.front();
  // The titles are 24 characters and reach column 75.
  EXPECT_EQ(start.Text(9, 52, 24), "       SAM CALL BOOK    ");
  EXPECT_EQ(start.Text(10, 52, 24), "            AND         ");
  EXPECT_EQ(start.Text(11, 52, 24), "       LOG DATABASE     ");
  EXPECT_EQ(start.Rest(13, 1), ToRowEnd("Call Look-Up & Log Database:  Call Sign > ", 1));
  EXPECT_EQ(start.Rest(18, 18), ToRowEnd("ESC = EXIT  OR  <CR> = Go To Print Options", 18));
  // Leaving clears the lower area; the title stays for the main loop to write over.
  for (int row = 13; row <= 25; ++row) EXPECT_EQ(b.s.t.Row(row), kBlankRow) << row;
  EXPECT_EQ(b.s.t.Row(9).substr(51, 24), "       SAM CALL BOOK    ");
}

TEST(CallBook, KeySequencesLookUpTheCallSignsTyped) {
  struct Case {
    std::string keys;
    std::vector<std::string> command_lines;
    int beeps;
    int lower_area_clears;
  };
  const Case cases[] = {
      {"xy1z\r" + kEscKey, {"findcall XY1Z"}, 0, 3},
      // The eighth character ends the entry and is not part of the call sign.
      {"abcdefgh" + kEscKey, {"findcall ABCDEFG"}, 0, 3},
      // Backspace at the eighth position takes the seventh character back.
      {"abcdefg\bx\r" + kEscKey, {"findcall ABCDEFX"}, 0, 3},
      // Enter at the second position only moves on; Enter at the third looks up.
      {"a\r\r" + kEscKey, {"findcall A"}, 0, 3},
      {"a\rb\r" + kEscKey, {"findcall AB"}, 0, 3},
      {"ab\b\bc\r\r" + kEscKey, {"findcall C"}, 0, 3},
      // Anything but letters and digits beeps and is not taken.
      {"a-b/ \r" + kEscKey, {"findcall AB"}, 3, 3},
      // Leaving from the entry: Backspace or ESC at the first position, ESC anywhere.
      {"\b", {}, 0, 2},
      {kEscKey, {}, 0, 2},
      {"-" + kEscKey, {}, 1, 2},
      {"abc" + kEscKey, {}, 0, 2},
      {"abcdefg" + kEscKey, {}, 0, 2},
      // After a look-up any key but ESC and L starts again with a new call sign.
      {"xy1z\rqk9\r" + kEscKey, {"findcall XY1Z", "findcall K9"}, 0, 5},
      {"xy1z\r\rk9\r" + kEscKey, {"findcall XY1Z", "findcall K9"}, 0, 5},
  };
  for (const Case& c : cases) {
    CallBookFixture b;
    b.Run(c.keys, "Y");
    EXPECT_EQ(b.command_lines, c.command_lines) << c.keys;
    EXPECT_EQ(b.s.t.speaker.beeps(), c.beeps) << c.keys;
    EXPECT_EQ(b.LowerAreaClears(), c.lower_area_clears) << c.keys;
    EXPECT_EQ(b.s.t.frontend.keys_left(), 0u) << c.keys;
  }
}

// Printing (Enter with no call sign) and the log options (L after a look-up) come back to the
// call book's start.
TEST(CallBook, PrintingAndTheLogOptionsComeBackToTheStart) {
  struct Case {
    std::string keys;
    std::vector<std::string> command_lines;
    int lower_area_clears;
  };
  const Case cases[] = {
      // The print screen clears the lower area once more; its filter, then any key.
      {"\r**-**-**\r " + kEscKey, {}, 4},
      {"xy1z\rl" + kEscKey + kEscKey, {"findcall XY1Z"}, 4},
      {"xy1z\rL" + kEscKey + kEscKey, {"findcall XY1Z"}, 4},
  };
  for (const Case& c : cases) {
    CallBookFixture b;
    b.Run(c.keys, "Y");
    EXPECT_EQ(b.command_lines, c.command_lines) << c.keys;
    EXPECT_EQ(b.LowerAreaClears(), c.lower_area_clears) << c.keys;
    ASSERT_FALSE(b.looks.empty());
    EXPECT_EQ(b.looks.back().Text(13, 1, 42), "Call Look-Up & Log Database:  Call Sign > ")
        << c.keys;
  }
}

TEST(CallBook, EchoesTheCallSignInUpperCaseAndBackspaceBlanksThePositionBefore) {
  struct Case {
    std::string keys;
    std::string entry_shown;  // row 13 from column 43 at the last key wait of the entry
  };
  const Case cases[] = {
      {"w1aw", "W1AW    "}, {"abcdefg", "ABCDEFG "}, {"abcdefg\b", "ABCDEF  "},
      {"ab\b", "A       "}, {"a\r", "A       "},     {"a\rb", "A B     "},
  };
  for (const Case& c : cases) {
    CallBookFixture b;
    b.Run(c.keys + kEscKey);
    ASSERT_FALSE(b.looks.empty());
    EXPECT_EQ(b.looks.back().Text(13, 43, 8), c.entry_shown) << c.keys;
  }
}

TEST(CallBook, FindcallRunsOnlyWhenTheSamDatabaseIsInstalled) {
  struct Case {
    std::string sam;
    std::vector<std::string> command_lines;
  };
  const Case cases[] = {
      {"Y", {"findcall XY1Z"}},
      {"y", {"findcall XY1Z"}},
      {"N", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    CallBookFixture b;
    b.Run("xy1z\r" + kEscKey, c.sam);
    EXPECT_EQ(b.command_lines, c.command_lines) << c.sam;
    // The prefix and log look-ups happen either way.
    EXPECT_EQ(b.Result().Text(17, 30, 15), "XY1Z Not Logged") << c.sam;
  }
}

TEST(CallBook, AFindcallThatIsMissingOrFailsIsPassedOver) {
  for (const int status : {127, 1}) {
    CallBookFixture b;
    b.s.t.console.RegisterBuiltinCommand("findcall", [&](auto) { return status; });
    b.Run("xy1z\r" + kEscKey, "Y");
    EXPECT_EQ(b.Result().Text(17, 30, 15), "XY1Z Not Logged") << status;
  }
}

TEST(CallBook, TheLookUpFramesItsFindingsWithUnderscores) {
  CallBookFixture b;
  b.Run("xy1z\r" + kEscKey);
  const Look result = b.Result();
  EXPECT_EQ(result.rows[12], kUnderscores);
  EXPECT_EQ(result.rows[20], kUnderscores);
  for (const int col : {1, 40, 80}) {
    EXPECT_EQ(result.Fg(13, col), 11);
    EXPECT_EQ(result.Fg(21, col), 11);
  }
  EXPECT_EQ(result.Rest(23, 7),
            ToRowEnd("Press L to Log, ESC When Done or Any Other Key to Look-Up Again", 7));
  EXPECT_EQ(result.Fg(23, 7), 14);
  EXPECT_EQ(result.Rest(17, 30), ToRowEnd("XY1Z Not Logged", 30));
  EXPECT_EQ(result.Fg(17, 30), 12);
  EXPECT_EQ(b.s.t.console.screen().fg(), 15);
}

TEST(CallBook, TheLongestMatchingPrefixIsShownLastWithNothingLeftOfAShorterOne) {
  struct Case {
    std::string keys;
    std::string location_row;  // row 15 from column 30
  };
  const Case cases[] = {
      {"xy1z\r", "XY1Z Located: Beta"},
      {"xq9\r", "XQ9 Located: Alpha"},
      {"x\r\r", "X Located: Alpha"},
      {"k1\r", ""},
  };
  for (const Case& c : cases) {
    CallBookFixture b;
    // One record quoted, one bare: both forms read the same.
    b.s.t.WriteFile("calpre.pdb", "\"X\",\"Alpha\"\r\nXY , Beta\r\n\"EOF\"\r\n");
    b.Run(c.keys + kEscKey);
    const Look result = b.Result();
    EXPECT_EQ(result.Rest(15, 30), ToRowEnd(c.location_row, 30)) << c.keys;
    if (c.location_row.empty()) continue;
    const int location_col = 30 + static_cast<int>(c.location_row.find(':')) + 2;
    EXPECT_EQ(result.Fg(15, 30), 15) << c.keys;
    EXPECT_EQ(result.Fg(15, location_col - 1), 15) << c.keys;
    EXPECT_EQ(result.Fg(15, location_col), 10) << c.keys;
  }
}

TEST(CallBook, EofAsTheSecondRecordEndsEveryPassAfterTheFirstRecord) {
  CallBookFixture b;
  b.s.t.WriteFile("calpre.pdb", "\"X\",\"Alpha\"\r\n\"EOF\"\r\n\"XY\",\"Beta\"\r\n");
  b.Run("xy1z\r" + kEscKey);
  EXPECT_EQ(b.Result().Rest(15, 30), ToRowEnd("XY1Z Located: Alpha", 30));
}

TEST(CallBook, TheLogShowsItsCountAndTheLaterOfTwoContactsWithTheCall) {
  CallBookFixture b;
  b.s.t.WriteFile(
      "CALSIGN.db",
      "\"K1ABC\",\" 7.05\",\"LSB  \",\"08:00:00\",\"01-01-1996\",\"first\"\r\n"
      "\"xy1z\",\" 14.2005\",\"CW   \",\"09:15:00\",\"01-02-1996\",\"RST 579 Paris\"\r\n"
      "\"DL1AA\",\" 21.3\",\"USB  \",\"10:00:00\",\"01-03-1996\",\"x\"\r\n"
      "\"XY1Z\",\" 7.1\",\"USB  \",\"12:34:56\",\"01-04-1996\",\"RST 599 Tom\"\r\n"
      "\"JA1XYZ\",\" 28.5\",\"USB  \",\"13:00:00\",\"01-05-1996\",\"y\"\r\n");
  b.Run("xy1z\r" + kEscKey);
  const Look result = b.Result();
  EXPECT_EQ(result.Rest(16, 30), ToRowEnd("Of  4  Calls in the DataBase", 30));
  EXPECT_EQ(result.Rest(17, 30), ToRowEnd("Logged   2   Times", 30));
  EXPECT_EQ(result.Rest(19, 3),
            ToRowEnd("Last Logged XY1Z on  7.1 MHz USB   at 12:34:56 on 01-04-1996", 3));
  EXPECT_EQ(result.rows[19], ToRowEnd(std::string(14, ' ') + "RST 599 Tom", 1));
  struct Colour {
    int row;
    int col;
    int fg;
  };
  const Colour colours[] = {
      {19, 3, 15},   // Last Logged
      {19, 15, 10},  // the call
      {19, 20, 15},  // on
      {19, 24, 10},  // the frequency
      {19, 29, 15},  // MHz
      {19, 34, 10},  // the mode
      {19, 40, 15},  // at
      {19, 42, 10},  // the time
      {19, 54, 10},  // the date
      {20, 15, 15},  // the station information
      {17, 30, 15},  // Logged
      {17, 39, 12},  // the count
      {17, 43, 15},  // Times
  };
  for (const Colour& c : colours) EXPECT_EQ(result.Fg(c.row, c.col), c.fg) << c.row << "," << c.col;
}

TEST(CallBook, AHandEditedLogRecordStaysOnItsRows) {
  CallBookFixture b;
  const std::string long_text(300, 'Z');
  b.s.t.WriteFile("CALSIGN.db", "XY1Z," + long_text + ",CW,1,2," + long_text + "\r\nshort\r\n");
  b.Run("xy1z\r" + kEscKey);
  const Look result = b.Result();
  EXPECT_EQ(result.Rest(19, 3), ToRowEnd("Last Logged XY1Z on ZZZZZZZZZ MHz CW at 1 on 2", 3));
  EXPECT_EQ(result.rows[19], ToRowEnd(std::string(14, ' ') + std::string(63, 'Z'), 1));
  EXPECT_EQ(result.Rest(16, 30), ToRowEnd("Of  1  Calls in the DataBase", 30));
}

TEST(CallBook, AMissingOrEmptyPrefixFileAndLogReadAsEmpty) {
  struct Case {
    const char* name;
    bool files_there;
  };
  for (const Case& c : {Case{"missing", false}, Case{"empty", true}}) {
    CallBookFixture b;
    if (c.files_there) {
      b.s.t.WriteFile("calpre.pdb", "");
      b.s.t.WriteFile("CALSIGN.db", "");
    }
    b.Run("xy1z\r" + kEscKey);
    const Look result = b.Result();
    EXPECT_EQ(result.rows[14], kBlankRow) << c.name;  // no location
    EXPECT_EQ(result.rows[15], kBlankRow) << c.name;  // no count
    EXPECT_EQ(result.Rest(17, 30), ToRowEnd("XY1Z Not Logged", 30)) << c.name;
    EXPECT_EQ(result.rows[18], kBlankRow) << c.name;  // no contact
    EXPECT_EQ(b.s.t.FileExists("calpre.pdb"), c.files_there) << c.name;
    EXPECT_EQ(b.s.t.FileExists("CALSIGN.db"), c.files_there) << c.name;
    EXPECT_FALSE(b.s.t.FileExists("DUMMY.SCF")) << c.name;
    EXPECT_FALSE(b.s.t.FileExists("DUMMY.MEM")) << c.name;
  }
}

TEST(CallBook, EveryFileIsClosedBeforeTheKeyWaitAfterTheLookUp) {
  CallBookFixture b;
  b.s.t.WriteFile("calpre.pdb", "\"X\",\"Alpha\"\r\n\"EOF\"\r\n");
  b.s.t.WriteFile("CALSIGN.db",
                  "\"XY1Z\",\" 7.1\",\"USB  \",\"12:34:56\",\"01-04-1996\",\"a\"\r\n");
  std::optional<bool> channel_free;
  b.s.probe = [&] {
    if (!channel_free && b.s.t.Row(23).substr(6, 5) == "Press") {
      // Opening the channel again fails while a file is still open on it.
      try {
        b.s.t.console.OpenFile(1, "calpre.pdb", FileMode::kInput);
        b.s.t.console.CloseFile(1);
        channel_free = true;
      } catch (const DeviceError&) {
        channel_free = false;
      }
    }
  };
  b.Run("xy1z\r" + kEscKey);
  EXPECT_EQ(channel_free, true);
}

// The call book polls on the main loop's meter state, its sum included, so that the main
// screen's average stays right; the transmit flag and the pass counters are its own.
TEST(CallBook, PollsOnTheMainLoopsMeterStateWithItsOwnCounters) {
  CallBookFixture b;
  b.s.session.poll.meter = {.meter_reading = 40,
                            .meter_peak = 90,
                            .meter_count = 7,
                            .meter_sum = 280,
                            .meter_average = 40};
  b.s.session.poll.flag_poll_count = 1;
  b.s.session.poll.channel_poll_count = 2;
  b.s.radio.state().meter = {100, 100, 100, 0, 0};
  b.s.radio.ClearFrames();
  b.s.t.frontend.PushAt(3.0, CharKey(27));
  b.Run("");

  const double passes = static_cast<double>(b.s.radio.FramesWithOpcode(opcode::kReadMeter).size());
  ASSERT_GE(passes, 5);
  const MeterState& meter = b.s.session.poll.meter;
  EXPECT_EQ(meter.meter_count, 7 + passes);
  EXPECT_EQ(meter.meter_sum, 280 + 100 * passes);
  EXPECT_DOUBLE_EQ(meter.meter_average, meter.meter_sum / meter.meter_count);
  EXPECT_EQ(meter.meter_peak, 100);
  EXPECT_EQ(b.s.session.poll.flag_poll_count, 1);
  EXPECT_EQ(b.s.session.poll.channel_poll_count, 2);
}

// The main screen's average in the running program after the meter's 40th reading, with the
// call book opened at 1 s and left at 5 s or never: the radio's readings are 0 for the first ten
// requests and 200 from then on, whoever asks.
std::string AverageAfterFortyReadings(bool open_call_book) {
  StationFixture s;
  s.WriteConfig("1", "9");
  s.Type("\r");
  int meter_requests = 0;
  s.radio.SetResponder([&](const Frame& frame) {
    if (frame[4] == opcode::kReadMeter) {
      const uint8_t value = ++meter_requests <= 10 ? 0 : 200;
      s.radio.state().meter = {value, value, value, 0, 0};
    }
    return s.radio.DefaultReply(frame);
  });
  std::string average;
  s.probe = [&] {
    if (meter_requests == 41 && average.empty()) average = s.t.Row(4).substr(65, 9);
  };
  if (open_call_book) {
    s.t.frontend.PushAt(1.0, CharKey('='));
    s.t.frontend.PushAt(5.0, CharKey(27));
  }
  s.t.frontend.PushAt(12.0, CharKey('Q'));
  s.t.frontend.PushAt(12.0, CharKey('y'));
  s.RunProgram();
  return average;
}

TEST(CallBookInTheProgram, TheMainScreensAverageIsTheSameAsWithoutTheCallBook) {
  const std::string without_call_book = AverageAfterFortyReadings(false);
  EXPECT_EQ(without_call_book, "9 +30 db ");
  EXPECT_EQ(AverageAfterFortyReadings(true), without_call_book);
}

TEST(CallBook, TheStatusAreaAndTheMainTextsKeepUpdatingWhileItWaits) {
  CallBookFixture b;
  // Once the W is echoed, the radio is tuned to 7.050.00 LSB.
  std::string frequency_before;
  std::string time_before;
  b.s.probe = [&, look = b.s.probe] {
    look();
    if (frequency_before.empty() && b.s.t.Row(13)[42] == 'W') {
      frequency_before = b.s.t.Row(3).substr(14, 9);
      time_before = b.s.t.Row(1).substr(64, 8);
      b.s.radio.state().main_record = ScriptedRadio::MakeRecord({.freq_10hz = 705'000, .mode = 0});
    }
  };
  b.s.t.frontend.PushAt(3.0, CharKey('w'));
  b.s.t.frontend.PushAt(6.0, CharKey(27));
  b.Run("");

  EXPECT_EQ(frequency_before, "14.250.00");
  EXPECT_EQ(b.s.t.Row(3).substr(14, 9), " 7.050.00");
  EXPECT_NE(b.s.t.Row(1).substr(64, 8), time_before);  // the time runs on
  EXPECT_EQ(b.s.session.poll.freq_text, " 7.05");
  EXPECT_EQ(b.s.session.poll.mode_text, "LSB  ");
}

}  // namespace
}  // namespace pelmo
