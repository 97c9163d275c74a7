#include "operator/frequency_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/key_press.h"
#include "program/step_keys.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

// Keys typed "later" arrive this far into the entry, long after the keys typed at once are used.
constexpr double kLaterAtS = 10;

// Row 18 as each step of the entry leaves it, without its trailing blanks.
const std::string kQuestion = "                    Set Freq on Main or Sub VFO ( M or S )";
const std::string kMainLine = "Enter Main VFO Freq in the Format ##.###.##";
const std::string kSubLine = "Enter SUB- VFO Freq in the Format ##.###.##";

std::string WithoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// One call of the frequency entry on a blank main screen, on COM1 of a scripted radio, keeping a
// copy of the screen as it stood while the entry waited: for the keys typed later, or, with none,
// for its last key.
class Entry {
 public:
  explicit Entry(SoundMode sound_mode = SoundMode::kBeep) {
    s.OpenLinkOnBlankScreen();
    s.session.settings.sound_mode = sound_mode;
    s.session.settings.meter_reset_limit = 30;
    s.probe = [this] {
      if (s.t.clock.MonotonicSeconds() >= kLaterAtS) return;
      waiting_screen.clear();
      for (int row = 1; row <= 25; ++row) waiting_screen.push_back(s.t.Row(row));
    };
  }

  void Type(std::string_view keys) { s.Type(keys); }
  void TypeLater(std::string_view keys) {
    for (const char key : keys) s.t.frontend.PushAt(kLaterAtS, CharKey(key));
  }
  void Run() { FrequencyEntry(s.session); }
  void Run(std::string_view keys, std::string_view later = "") {
    Type(keys);
    TypeLater(later);
    Run();
  }

  // The frames the entry sent, without the poll requests (status 0x10, meter 0xF7, flags 0xFA).
  std::vector<std::string> Commands() const { return s.FramesWithoutPolls(); }
  // Of the waiting screen: row 18 without trailing blanks, and row 20 from ">" to the last digit.
  std::string WaitingQuestion() const { return WithoutTrailingBlanks(waiting_screen.at(17)); }
  std::string WaitingDigits() const { return waiting_screen.at(19).substr(33, 10); }

  StationFixture s;
  std::vector<std::string> waiting_screen;  // rows 1 to 25
};

TEST(FrequencyEntry, KeySequencesSendTheirFrameAndShowTheirDigits) {
  struct Case {
    std::string_view keys;
    std::string_view later;  // typed while the entry waits, after `keys`
    std::vector<std::string> frames;
    int beeps;
    std::string question;  // row 18 while the entry waits
    std::string digits;    // row 20, columns 34 to 43, while the entry waits
  };
  const Case cases[] = {
      {"M1425000\r", "", {"00 50 42 01 0A"}, 0, kMainLine, ">14.250.00"},
      {"S1425000\r", "", {"00 50 42 01 8A"}, 0, kSubLine, ">14.250.00"},
      {"m2999999\r", "", {"99 99 99 02 0A"}, 0, kMainLine, ">29.999.99"},
      // Enter fills the digits not typed with zeros.
      {"M1\r", "", {"00 00 00 01 0A"}, 0, kMainLine, ">1        "},
      {"M0704\r", "", {"00 40 70 00 0A"}, 0, kMainLine, ">07.04    "},
      // The 10 MHz digit is 0 to 2; Backspace and Enter have nothing to act on yet.
      {"M3456789\b\r1\r", "", {"00 00 00 01 0A"}, 9, kMainLine, ">1        "},
      {"M1x-", "4\r", {"00 00 40 01 0A"}, 2, kMainLine, ">1        "},
      // ESC while the 1 MHz digit is awaited leaves; anywhere else it asks for the VFO again.
      {"M1\x1b", "", {}, 0, kMainLine, ">1        "},
      {"M12\x1b", "\x1b", {}, 0, kQuestion, "          "},
      {"M12\x1bs2\r", "", {"00 00 00 02 8A"}, 0, kSubLine, ">2        "},
      {"M1425000\x1b", "\x1b", {}, 0, kQuestion, "          "},
      // Backspace blanks the digit before (and its "."), which is then typed again.
      {"M1\b", "2\r", {"00 00 00 02 0A"}, 0, kMainLine, ">         "},
      {"M12\b", "3\r", {"00 00 30 01 0A"}, 0, kMainLine, ">1        "},
      {"M14250\b", "\r", {"00 50 42 01 0A"}, 0, kMainLine, ">14.25    "},
      {"M1425000\b", "9\r", {"09 50 42 01 0A"}, 0, kMainLine, ">14.250.0 "},
      // After the seventh digit only Enter, Backspace and ESC act.
      {"M14250005a.", "\b1\r", {"01 50 42 01 0A"}, 3, kMainLine, ">14.250.00"},
      // The VFO question takes M, S and ESC only.
      {"\x1b", "", {}, 0, kQuestion, "          "},
      {"x5\r", "\x1b", {}, 3, kQuestion, "          "},
  };
  for (const Case& c : cases) {
    Entry e;
    e.Run(c.keys, c.later);
    SCOPED_TRACE(std::string(c.keys) + " then " + std::string(c.later));
    EXPECT_EQ(e.Commands(), c.frames);
    EXPECT_EQ(e.s.t.speaker.beeps(), c.beeps);
    EXPECT_EQ(e.WaitingQuestion(), c.question);
    EXPECT_EQ(e.WaitingDigits(), c.digits);
    EXPECT_EQ(e.s.t.frontend.keys_left(), 0u);
  }
}

TEST(FrequencyEntry, ShowsItsTitleAndTheFormatAndLeavesTheTitleForTheCaller) {
  Entry e;
  e.Run("M", "\x1b\x1b");
  const std::vector<std::string>& shown = e.waiting_screen;
  EXPECT_EQ(shown[8].substr(51, 22), std::string(22, ' '));
  EXPECT_EQ(shown[9].substr(51, 22), "      FREQ SET        ");
  EXPECT_EQ(shown[10].substr(51, 22), std::string(22, ' '));
  for (size_t row = 13; row <= 25; ++row) {
    std::string expected(80, ' ');
    if (row == 18) expected.replace(0, 44, "Enter Main VFO Freq in the Format ##.###.## ");
    if (row == 19) expected.replace(34, 9, "MZ.KHZ.HZ");
    if (row == 20) expected.replace(33, 1, ">");
    EXPECT_EQ(shown[row - 1], expected) << "row " << row;
  }
  // On return the lower area is clear and the title is the caller's to redraw.
  for (int row = 13; row <= 25; ++row) EXPECT_EQ(e.s.t.Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(e.s.t.Row(10).substr(51, 22), "      FREQ SET        ");
}

TEST(FrequencyEntry, ClearsTheLowerAreaAtTheStartAfterTheVfoKeyAndAtTheEnd) {
  Entry e;
  e.s.session.lower.graph_x = 300;
  e.Run("M1\r");
  std::vector<int> clicks_hz;
  for (const auto& tone : e.s.t.speaker.tones_only()) clicks_hz.push_back(tone.hz);
  EXPECT_EQ(clicks_hz, (std::vector<int>{800, 900, 800, 900, 800, 900}));
  // The clearing resets a column counter of the entry's own; the S-graph's stays.
  EXPECT_EQ(e.s.session.lower.graph_x, 300);
}

TEST(FrequencyEntry, VoiceModeReadsTheFrequencyBackAfterTheFrame) {
  struct Case {
    SoundMode sound_mode;
    std::string_view keys;
    std::vector<std::string> heard;  // prompts and the frequency frame, in order
  };
  const Case cases[] = {
      {SoundMode::kVoice,
       "M21\r",
       {"freqs", "00 00 10 02 0A", "mainf", "2", "1", "point", "0", "0", "0", "point", "0", "0",
        "mhz"}},
      // Asked for the VFO again, the entry says so again.
      {SoundMode::kVoice,
       "S12\x1bs1\r",
       {"freqs", "freqs", "00 00 00 01 8A", "subf", "1", "0", "point", "0", "0", "0", "point", "0",
        "0", "mhz"}},
      {SoundMode::kBeep, "M21\r", {"00 00 10 02 0A"}},
      {SoundMode::kOff, "M21\r", {"00 00 10 02 0A"}},
  };
  for (const Case& c : cases) {
    Entry e(c.sound_mode);
    std::vector<std::string> heard;
    e.s.t.console.RegisterBuiltinCommand("vplay", [&heard](std::span<const std::string> args) {
      EXPECT_EQ(args.size(), 3u);
      EXPECT_EQ(args.back(), "/q");
      heard.push_back(args[1]);
      return 0;
    });
    e.s.radio.SetResponder([&](const Frame& frame) {
      if (frame[4] == opcode::kSetMainFrequency || frame[4] == opcode::kSetSubFrequency) {
        heard.push_back(FrameText(frame));
      }
      return e.s.radio.DefaultReply(frame);
    });
    e.Run(c.keys);
    EXPECT_EQ(heard, c.heard) << c.keys;
  }
}

// The digits typed while "freqs" still plays wait in the type-ahead buffer, each for its own
// position; a step key pressed meanwhile is not served.
TEST(FrequencyEntry, DigitsTypedWhileThePromptPlaysAreKeptInOrder) {
  Entry e(SoundMode::kVoice);
  DefineStepKeys(e.s.station);
  EnableStepKeys(e.s.t.console);
  e.s.t.UseVoicePlayer();
  e.s.t.SilentPrompt("freqs", 1.0);
  e.Type("M");
  e.s.t.frontend.PushAt(0.3, CharKey('2'));
  e.s.t.frontend.PushAt(0.4, StepKey(scan::kPgUp));
  e.s.t.frontend.PushAt(0.5, CharKey('1'));
  e.TypeLater("\r");
  // End an entry that lost its digits: back to the VFO question, and out.
  e.s.t.frontend.PushAt(2 * kLaterAtS, CharKey(kEsc.ch()));
  e.s.t.frontend.PushAt(2 * kLaterAtS, CharKey(kEsc.ch()));
  e.Run();
  EXPECT_EQ(e.Commands(), std::vector<std::string>{"00 00 10 02 0A"});
  EXPECT_EQ(e.WaitingDigits(), ">21.      ");
}

TEST(FrequencyEntry, TheStatusAreaStaysLiveWhileItWaits) {
  Entry e;
  // Someone turns the main dial to 21.000.00 while the entry waits for its third digit.
  e.s.radio.SetResponder([&e](const Frame& frame) {
    if (e.s.t.clock.MonotonicSeconds() > 5) {
      e.s.radio.state().main_record = ScriptedRadio::MakeRecord({.freq_10hz = 2'100'000});
    }
    return e.s.radio.DefaultReply(frame);
  });
  e.Run("M12", "\x1b\x1b");
  EXPECT_EQ(e.waiting_screen[2].substr(14, 9), "21.000.00");
  EXPECT_EQ(e.WaitingDigits(), ">12.      ");
  EXPECT_TRUE(e.Commands().empty());
}

TEST(FrequencyEntry, AStepKeyDuringTheWaitSendsItsFramesAndLeavesTheEntryAsItWas) {
  Entry e;
  DefineStepKeys(e.s.station);
  EnableStepKeys(e.s.t.console);
  e.Type("M1");
  e.s.t.frontend.PushAt(5, StepKey(scan::kPgUp));
  e.TypeLater("\r");
  e.Run();
  std::vector<std::string> expected(100, "00 00 00 00 8E");
  expected.push_back("00 00 00 01 0A");
  EXPECT_EQ(e.Commands(), expected);
  EXPECT_EQ(e.WaitingDigits(), ">1        ");
  EXPECT_EQ(e.s.t.speaker.beeps(), 0);
}

TEST(FrequencyEntry, PollsOnAStateOfItsOwnWithTheCallersMeterResetLimit) {
  struct Case {
    double meter_reset_limit;
    std::string peak;  // row 5, column 66, at the end
  };
  // The first meter reading is strong (9 +15 dB), the later ones are 0: a limit of one pass
  // lets the peak follow them down, a long one holds it.
  const Case cases[] = {{1, "0        "}, {1000, "9 +15 db "}};
  for (const Case& c : cases) {
    Entry e;
    e.s.session.settings.meter_reset_limit = c.meter_reset_limit;
    PollState& main_poll = e.s.session.poll;
    main_poll.meter = {.meter_reading = 40,
                       .meter_peak = 90,
                       .meter_count = 7,
                       .meter_sum = 280,
                       .meter_average = 40};
    main_poll.flag_poll_count = 1;
    main_poll.channel_poll_count = 2;
    bool strong = true;
    e.s.radio.SetResponder([&](const Frame& frame) -> std::optional<std::vector<uint8_t>> {
      if (frame[4] == opcode::kReadMeter && strong) {
        strong = false;
        return std::vector<uint8_t>{0, 0, 120, 0, 0};
      }
      return e.s.radio.DefaultReply(frame);
    });
    e.Run("M1\r");
    EXPECT_EQ(e.s.t.Row(5).substr(65, 9), c.peak) << c.meter_reset_limit;
    EXPECT_EQ(main_poll.meter.meter_reading, 40);
    EXPECT_EQ(main_poll.meter.meter_peak, 90);
    EXPECT_EQ(main_poll.meter.meter_count, 7);
    EXPECT_EQ(main_poll.meter.meter_sum, 280);
    EXPECT_EQ(main_poll.meter.meter_average, 40);
    EXPECT_EQ(main_poll.flag_poll_count, 1);
    EXPECT_EQ(main_poll.channel_poll_count, 2);
    EXPECT_EQ(main_poll.freq_text, "");
  }
}

}  // namespace
}  // namespace pelmo
