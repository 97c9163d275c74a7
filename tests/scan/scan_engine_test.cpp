/*
 * Runs whole scans, typed in by hand or read from a scan file, against a scripted radio, keyboard,
 * clock and speaker, and checks the frames sent, the screen and the tones. A scan call blocks
 * until it ends, so the tests cannot act between steps; instead the radio's responder counts the
 * dial-lock frames and feeds in the keys planned for that step. ScanBench joins these parts and
 * must be filled (entry, answers, meter, keys) before the scan starts. Afterwards its readers turn
 * the recorded frames, rows and tones into short texts that can be compared. The first tests need
 * no bench: they check the stepping arithmetic and the mode table alone.
 */
#include "scan/scan_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "link/command_set.h"
#include "scan/scan_state.h"
#include "scan/scan_stepping.h"
#include "tests/support/scripted_radio.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

// Ends just where the poll countdown is written, so a test appends "-59 " or " 0 " to get the full
// text of a given moment.
constexpr char kSPauseLine[] =
    "* S-Pause *  ESC=EXIT  O=S-Pause Off  P=Pause  <SP>=Cont.Scan  >Or Wait> ";
constexpr char kWaitLine[] =
    "  ESC=EXIT  <CR>=TX-On/Off   T=Tune Radio   +-=Adj Freq   <SP>=Continue Scan ";

// Puts one character in each digit field, most significant first. The text must be as long as the
// array: one character short leaves an empty last digit, and any shorter makes substr throw.
FrequencyDigits Digits(const std::string& seven) {
  FrequencyDigits digits;
  for (size_t i = 0; i < digits.size(); ++i) digits[i] = seven.substr(i, 1);
  return digits;
}

StepDigits Step(const std::string& four) {
  StepDigits digits;
  for (size_t i = 0; i < digits.size(); ++i) digits[i] = four.substr(i, 1);
  return digits;
}

// A range as the entry screens or a scan file give it: "1420000" is 14.200.00 MHz, the step
// "0100" is 1.00 kHz.
ScanEntry Range(const std::string& start, const std::string& stop, const std::string& step,
                const std::string& mode_key = "2", const std::string& loop_count = "1",
                const std::string& description = "") {
  // The step goes in twice, as single digits and as the whole text. A test that changes one after
  // this call leaves the other as it was.
  return {Digits(start), Digits(stop), Step(step), step, mode_key, loop_count, description};
}

// Splits a count of 10 Hz units into MHz, kHz and hundredths of a kHz: 1420100 gives 14, then
// 14201 % 1000 = 201, then 00, so "14.201.00". The zero padding keeps the text nine characters
// long for values below 100 MHz, the same length DigitColumn reads.
std::string MhzText(int64_t freq_10hz) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%03d.%02d", static_cast<int>(freq_10hz / 100000),
                static_cast<int>(freq_10hz / 100 % 1000), static_cast<int>(freq_10hz % 100));
  return text;
}

// The first four bytes hold two decimal digits each, lowest pair first, so the loop runs from byte
// 3 down. For 00 00 42 01 it builds 1, 142, 14200 and then 1420000, which is 14.200.00 MHz. Byte 4
// is the opcode and takes no part.
int64_t FrequencyOfFrame(const Frame& frame) {
  int64_t value = 0;
  for (int i = 3; i >= 0; --i) value = value * 100 + (frame[i] >> 4) * 10 + (frame[i] & 0x0F);
  return value;
}

// Keys the operator types while a given step is on the line (counted by its dial lock), after
// `delay_s` more seconds.
struct KeysAt {
  int step;
  std::string keys;
  // Lets a key arrive after an earlier one of the same step has been acted on; several entries may
  // name the same step.
  double delay_s = 0;
};

// One scan on a station of its own: the scan state filled as the menus would fill it.
struct ScanBench {
  // Opens the link, then installs a responder and a probe that both capture this bench by address,
  // so a bench must stay where it was built and must not be copied or moved. The answers set here
  // are the quiet defaults: no loop, no wait at a full graph, no S-pause. A test overrides them
  // before it starts the scan.
  ScanBench() {
    s.OpenLinkOnBlankScreen();
    s.session.settings.meter_reset_limit = 30;
    s.radio.SetResponder([this](const Frame& frame) { return Answer(frame); });
    s.probe = [this] {
      const std::string row25 = s.t.Row(25);
      // Keeps a row only when it differs from the last one kept, so a text that stays up for many
      // probes is stored once while each change stays in order.
      if (rows_seen.empty() || rows_seen.back() != row25) rows_seen.push_back(row25);
    };
    scan.loop_answer = "N";
    scan.wait_answer = "N";
    scan.pause_enabled = false;
    scan.pause_threshold = 259;
  }

  // The radio follows the frequency frames (unless told not to), gives the meter reading of
  // the frequency it tuned to, and its flags follow the transmit command.
  std::optional<std::vector<uint8_t>> Answer(const Frame& frame) {
    // The state is changed before DefaultReply builds the answer, so the reply to this very frame
    // can already show the new frequency, meter or flags.
    ScriptedRadio::State& state = s.radio.state();
    if (frame[4] == opcode::kSetMainFrequency) {
      const int64_t freq_10hz = FrequencyOfFrame(frame);
      if (follow)
        state.main_record = ScriptedRadio::MakeRecord({.freq_10hz = freq_10hz, .mode = 1});
      // The reading belongs to the frequency sent, even when follow is false and the reported
      // frequency stays put. It is cut to one byte, so meter_at should return 0 to 255.
      const auto reading = static_cast<uint8_t>(meter_at(freq_10hz));
      state.meter = {reading, reading, reading, 0, 0};
    }
    if (frame[4] == opcode::kTransmit) state.flags[0] = frame[3] == 1 ? 0x80 : 0x00;
    // Counts the step while the lock frame is being answered, before the new frequency goes out.
    // That is why a scan left by ESC on step n still sends the frequency of step n.
    if (frame[4] == opcode::kDialLock) TakeStep();
    return s.radio.DefaultReply(frame);
  }

  // Numbers steps from 1 and runs on_step before queuing the keys. Whatever on_step looks at is
  // therefore the screen left by the step before: at step 2 it sees the first bar but not the
  // second.
  void TakeStep() {
    ++steps;
    if (on_step) on_step(steps);
    for (const KeysAt& k : keys) {
      if (k.step != steps) continue;
      // Times are taken from the scripted clock at this step. With no delay the keys are due at
      // once and wait for whichever part of the scan reads the keyboard next.
      const double at_s = s.t.clock.MonotonicSeconds() + k.delay_s;
      for (const char ch : k.keys) s.t.frontend.PushAt(at_s, CharKey(ch));
    }
  }

  // The frames without the polls, frequencies as MHz texts: "lock", "14.201.00", "mode 01".
  std::vector<std::string> Trace(bool with_locks = true) const {
    // Parses each five-byte hex text back into a frame, three characters a byte, and names the
    // frames it knows; others stay as hex. Pass false to leave out the locks when only the tuning
    // order matters.
    std::vector<std::string> trace;
    for (const std::string& text : s.FramesWithoutPolls()) {
      Frame frame{};
      for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<uint8_t>(std::stoi(text.substr(3 * i, 2), nullptr, 16));
      }
      if (frame[4] == opcode::kDialLock && frame[3] == 1) {
        if (with_locks) trace.push_back("lock");
      } else if (frame[4] == opcode::kSetMainFrequency) {
        trace.push_back(MhzText(FrequencyOfFrame(frame)));
      } else if (frame[4] == opcode::kSetMode) {
        // Characters 9 and 10 are the fourth byte, the mode code, still in hex: code 11 reads
        // "mode 0B".
        trace.push_back("mode " + text.substr(9, 2));
      } else {
        trace.push_back(text);
      }
    }
    return trace;
  }

  std::vector<int> TonesHz() const {
    std::vector<int> hz;
    for (const auto& tone : s.t.speaker.tones_only()) hz.push_back(tone.hz);
    return hz;
  }
  // The clicks of ClearLowerArea (800 then 900 Hz), which always sound, left out.
  std::vector<int> ScanTonesHz() const {
    const std::vector<int> all = TonesHz();
    std::vector<int> hz;
    for (size_t i = 0; i < all.size(); ++i) {
      // Only an 800 directly followed by a 900 is dropped, both at once. A 900 standing alone is
      // kept, since the tones at the stop begin and end with one.
      if (all[i] == 800 && i + 1 < all.size() && all[i + 1] == 900) {
        ++i;
        continue;
      }
      hz.push_back(all[i]);
    }
    return hz;
  }
  bool Seen(const std::string& row25_start) const {
    for (const std::string& row : rows_seen) {
      if (row.starts_with(row25_start)) return true;
    }
    return false;
  }
  uint8_t Pixel(int x, int y) const { return s.t.console.screen().PixelAt(x, y); }
  // The frequency written down a text column (a digit stands one column right of the start).
  std::string DigitColumn(int column) const {
    // Nine rows, 15 to 23, hold the nine characters of a text such as "14.200.00", one below the
    // other.
    std::string text;
    for (int row = 15; row <= 23; ++row) text += s.t.Row(row)[column];
    return text;
  }
  // Writes the entries through the program's own FormatScanLine, so a file scan here reads the
  // format the program itself produces, and then names the file in the scan state.
  void WriteScanFile(const std::vector<ScanEntry>& entries) {
    std::string bytes;
    for (const ScanEntry& entry : entries) bytes += FormatScanLine(entry);
    s.t.WriteFile("TEST.SCF", bytes);
    scan.scan_file_name = "TEST.SCF";
  }

  // Must stay declared before scan, which is built from s.session; members are initialised in the
  // order they are declared.
  StationFixture s;
  ScanState scan{s.session};
  // When false, the radio answers but its reported frequency does not move with the frames.
  bool follow = true;
  std::function<int(int64_t)> meter_at = [](int64_t) { return 0; };
  std::vector<KeysAt> keys;
  std::function<void(int)> on_step;
  // Never reset by a scan, so a second scan on the same bench goes on counting where the first
  // stopped.
  int steps = 0;
  std::vector<std::string> rows_seen;
};

// The four step digits line up with the last four of the seven. In the first case 5+9 leaves 4 and
// carries 1, 9+9+1 leaves 9 and carries 1 twice over, and the last carry turns 0 into 1: 1420995 +
// 999 = 1421994.
TEST(ScanSteppingTest, TheIncrementIsAddedDigitByDigitWithEveryCarry) {
  struct Case {
    CurrentDigits from;
    std::string step;
    CurrentDigits to;
  };
  const Case cases[] = {
      {{1, 4, 2, 0, 9, 9, 5}, "0999", {1, 4, 2, 1, 9, 9, 4}},  // 14.209.95 + 9.99 kHz
      {{1, 4, 2, 0, 0, 0, 0}, "0100", {1, 4, 2, 0, 1, 0, 0}},
      {{1, 4, 9, 9, 9, 9, 9}, "0001", {1, 5, 0, 0, 0, 0, 0}},  // through the 1 MHz digit
      {{2, 9, 9, 5, 0, 0, 0}, "5000", {3, 0, 0, 0, 0, 0, 0}},  // up to 30 MHz
      {{1, 4, 2, 0, 0, 0, 0}, "0000", {1, 4, 2, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddIncrement(c.from, Step(c.step)), c.to) << c.step;
  }
}

TEST(ScanSteppingTest, ReportedFrequenciesCompareAsWholeTenHertzUnits) {
  // The text is read as MHz with a fraction of any length up to five places, so a missing trailing
  // digit counts as zero: "14.35" is 1435000, not 1400035. An empty text gives 0.
  EXPECT_EQ(ReportedFrequency10Hz(" 14.35"), 1'435'000);
  EXPECT_EQ(ReportedFrequency10Hz(" 14.20101"), 1'420'101);
  EXPECT_EQ(ReportedFrequency10Hz(" .5"), 50'000);
  EXPECT_EQ(ReportedFrequency10Hz(""), 0);
  // The limit itself counts as the top: 29.999.99 is still inside and 30.000.00 is not.
  EXPECT_FALSE(AtTopOfRange({2, 9, 9, 9, 9, 9, 9}));
  EXPECT_TRUE(AtTopOfRange({3, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(AtTopOfRange({4, 0, 0, 0, 0, 0, 0}));
}

// The codes do not simply follow the keys: "7" gives 6 but "8" gives 8, and code 7 is not used by
// these keys. An unknown key, an empty one or one of two characters gives no code at all.
TEST(ScanSteppingTest, ModeKeysOfAScanEntry) {
  const std::map<std::string, std::optional<uint8_t>> cases = {
      {"1", 0},           {"2", 1},
      {"3", 2},           {"4", 3},
      {"5", 4},           {"6", 5},
      {"7", 6},           {"8", 8},
      {"9", 9},           {"0", 10},
      {"-", 11},          {"x", {}},
      {"", std::nullopt}, {"12", std::nullopt}};
  for (const auto& [key, code] : cases) EXPECT_EQ(ScanModeCode(key), code) << key;
}

TEST(ScanEngineTest, OneKilohertzStepsLockTheDialThenSendTheNextFrequency) {
  ScanBench b;
  b.scan.entry = Range("1420000", "1421000", "0100");
  b.meter_at = [](int64_t f) { return f == 1'420'100 ? 100 : 0; };
  // The tenth step reaches 14.210.00, the stop. The loop answer is N, so the wait screen comes up
  // and takes this ESC, which gives kBackToMenu and not kLeaveScan.
  b.keys = {{10, "\x1b"}};

  EXPECT_EQ(StartManualScan(b.scan), ScanEnd::kBackToMenu);

  std::vector<std::string> expected = {"00 00 42 01 0A"};
  const char* const steps_sent[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"};
  for (const char* kilohertz : steps_sent) {
    expected.push_back("00 00 00 01 04");
    // The kHz pair is the second byte: 14.201.00 is 1420100, sent as 00 01 42 01. Only this byte
    // changes over the ten steps.
    expected.push_back("00 " + std::string(kilohertz) + " 42 01 0A");
  }
  EXPECT_EQ(b.s.FramesWithoutPolls(), expected);
  // The first bar is for 14.201.00 (reading 100: 57 pixels), the next for a silent 14.202.00.
  EXPECT_EQ(b.Pixel(17, 276), 2);
  EXPECT_EQ(b.Pixel(17, 275), 4);
  EXPECT_EQ(b.Pixel(18, 320), 1);
  EXPECT_EQ(b.DigitColumn(1), "14.200.00");
  EXPECT_TRUE(
      b.Seen("   Scan From: 14.200.00   To: 14.210.00  Inc: .001.00    Press <SP> to Pause"));
  EXPECT_TRUE(b.s.t.Row(25).starts_with(kWaitLine));
  EXPECT_EQ(b.ScanTonesHz(), (std::vector<int>{900, 500, 900}));
}

TEST(ScanEngineTest, NineNinetyNineKilohertzCarriesEveryDigitInOneStep) {
  ScanBench b;
  b.scan.entry = Range("1420995", "1430000", "0999");
  b.keys = {{1, "\x1b"}};
  EXPECT_EQ(StartManualScan(b.scan), ScanEnd::kLeaveScan);
  EXPECT_EQ(b.s.FramesWithoutPolls(),
            (std::vector<std::string>{"95 09 42 01 0A", "00 00 00 01 04", "94 19 42 01 0A"}));
  EXPECT_EQ(b.scan.current_digits, (CurrentDigits{1, 4, 2, 1, 9, 9, 4}));
}

// The pause comes on each step although pause_enabled is false and the meter reads 0: a start
// equal to the stop is enough. Each pause opens with a 500 Hz tone and, if it runs out, closes
// with 1400 Hz.
TEST(ScanEngineTest, ZeroIncrementOnASingleFrequencyPausesOnEveryStep) {
  ScanBench b;
  b.scan.entry = Range("1420000", "1420000", "0000");
  b.keys = {{3, "\x1b"}};

  EXPECT_EQ(StartManualScan(b.scan), ScanEnd::kBackToMenu);

  EXPECT_EQ(b.Trace(), (std::vector<std::string>{"14.200.00", "lock", "14.200.00", "lock",
                                                 "14.200.00", "lock", "14.200.00"}));
  // Two pauses run out their sixty polls, the third is left with ESC.
  EXPECT_EQ(b.ScanTonesHz(), (std::vector<int>{500, 1400, 500, 1400, 500}));
  EXPECT_EQ(b.s.t.Row(19).substr(30, 18), " Single Freq Entry");
  EXPECT_TRUE(b.Seen(std::string(kSPauseLine) + "-59 "));
  EXPECT_TRUE(b.Seen(std::string(kSPauseLine) + " 0 "));
  // The third ESC is already waiting when the pause opens, so the countdown is left at its first
  // value.
  EXPECT_EQ(b.s.t.Row(25).substr(0, 77), std::string(kSPauseLine) + "-59 ");
}

// The pause starts one below the threshold: with 91, readings of 91 and 90 pause and 89 does not.
// The same ESC on the loud second step tells the cases apart, as it goes back to the menu from a
// pause but leaves the scan while stepping.
TEST(ScanEngineTest, ThresholdNinetyOnePausesFromAReadingOfNinety) {
  struct Case {
    int reading;
    ScanEnd end;  // ESC on the loud step: in the S-pause, or while stepping
  };
  const Case cases[] = {
      {91, ScanEnd::kBackToMenu}, {90, ScanEnd::kBackToMenu}, {89, ScanEnd::kLeaveScan}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    ScanBench b;
    b.scan.entry = Range("1420000", "1421000", "0100");
    b.scan.pause_enabled = true;
    b.scan.pause_threshold = 91;
    b.meter_at = [&c](int64_t f) { return f == 1'420'200 ? c.reading : 0; };
    b.keys = {{2, "\x1b"}};
    // The threshold line at y 279, drawn again after the first bar.
    b.on_step = [&b](int step) {
      if (step == 2) {
        EXPECT_EQ(b.Pixel(100, 279), 3);
      }
    };
    EXPECT_EQ(StartManualScan(b.scan), c.end);
    const bool paused = c.end == ScanEnd::kBackToMenu;
    EXPECT_EQ(b.Seen(kSPauseLine), paused);
    EXPECT_EQ(b.ScanTonesHz(), paused ? std::vector<int>{500} : std::vector<int>{});
  }
}

// Keys of one step are read one after another by whatever is active at that moment. In the case
// with two Spaces, the first ends the S-pause, the second is met while stepping and opens the wait
// screen, and ESC then goes back to the menu from there. Leaving while stepping also blanks row
// 25; leaving from a pause or wait screen keeps its line.
TEST(ScanEngineTest, EscLeavesTheScanWhileSteppingButGoesBackToTheMenuFromAPause) {
  struct Case {
    std::string name;
    int reading;  // on every step; 200 starts the S-pause
    std::vector<KeysAt> keys;
    ScanEnd end;
    std::string row25;  // what row 25 shows at the end
    int beeps;
  };
  const std::string blank(79, ' ');
  const Case cases[] = {
      {"while stepping", 0, {{1, "\x1b"}}, ScanEnd::kLeaveScan, blank, 0},
      {"in the S-pause", 200, {{1, "\x1b"}}, ScanEnd::kBackToMenu, kSPauseLine, 0},
      {"a refused key rings, ESC", 200, {{1, "x\x1b"}}, ScanEnd::kBackToMenu, kSPauseLine, 1},
      {"the S-pause switched off", 200, {{1, "o"}, {3, "\x1b"}}, ScanEnd::kLeaveScan, blank, 0},
      {"S-pause, Space, Space", 200, {{1, "  \x1b"}}, ScanEnd::kBackToMenu, kWaitLine, 0},
      {"Space while stepping", 0, {{1, " \x1b"}}, ScanEnd::kBackToMenu, kWaitLine, 0},
      {"P in the S-pause", 200, {{1, "P\x1b"}}, ScanEnd::kBackToMenu, kWaitLine, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanBench b;
    b.scan.entry = Range("1420000", "1421000", "0100");
    b.scan.pause_enabled = true;
    b.scan.pause_threshold = 91;
    b.meter_at = [&c](int64_t) { return c.reading; };
    b.keys = c.keys;
    EXPECT_EQ(StartManualScan(b.scan), c.end);
    EXPECT_EQ(b.s.t.Row(25).substr(0, c.row25.size()), c.row25);
    EXPECT_EQ(b.s.t.speaker.beeps(), c.beeps);
  }
}

// With N, the third step ends on 14.203.00 and waits, and Space goes on to 14.204.00, which is
// past the stop and waits again. With y, the start is tuned again with no lock before it, so it is
// not a step: step 4 is the one to 14.201.00.
TEST(ScanEngineTest, AtTheStopTheLoopAnswerStartsAgainOrTheWaitScreenComesUp) {
  struct Case {
    std::string loop_answer;
    SoundMode sound_mode;
    std::vector<KeysAt> keys;
    ScanEnd end;
    std::vector<std::string> trace;
    std::vector<int> tones_hz;
  };
  const Case cases[] = {
      // The wait screen at the stop; Space makes one step past it, which waits again.
      {"N",
       SoundMode::kBeep,
       {{3, " "}, {4, "\x1b"}},
       ScanEnd::kBackToMenu,
       {"14.200.00", "lock", "14.201.00", "lock", "14.202.00", "lock", "14.203.00", "lock",
        "14.204.00"},
       {900, 500, 900, 900, 500, 900}},
      {"N",
       SoundMode::kOff,
       {{3, "\x1b"}},
       ScanEnd::kBackToMenu,
       {"14.200.00", "lock", "14.201.00", "lock", "14.202.00", "lock", "14.203.00"},
       {}},
      {"y",
       SoundMode::kBeep,
       {{4, "\x1b"}},
       ScanEnd::kLeaveScan,
       {"14.200.00", "lock", "14.201.00", "lock", "14.202.00", "lock", "14.203.00", "14.200.00",
        "lock", "14.201.00"},
       {900, 500, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop_answer + (c.sound_mode == SoundMode::kOff ? " sound off" : ""));
    ScanBench b;
    b.scan.entry = Range("1420000", "1420300", "0100");
    b.scan.loop_answer = c.loop_answer;
    b.s.session.settings.sound_mode = c.sound_mode;
    b.keys = c.keys;
    EXPECT_EQ(StartManualScan(b.scan), c.end);
    EXPECT_EQ(b.Trace(), c.trace);
    EXPECT_EQ(b.ScanTonesHz(), c.tones_hz);
  }
}

// Bars start at x 17, so the 599th stands at 17 + 598 = 615. The full graph is noticed on step
// 600, at 14.000.00 + 600 x 10 Hz = 14.006.00; the wait answer, in either case, decides whether
// the scan stops there or goes straight on to a new graph. The stop is 10,000 steps away and is
// not met.
TEST(ScanEngineTest, AGraphHoldsFiveHundredNinetyNineBars) {
  struct Case {
    std::string wait_answer;
    std::vector<KeysAt> keys;
    bool waited;
  };
  const Case cases[] = {
      {"Y", {{600, " "}, {601, "\x1b"}}, true},
      {"y", {{600, " "}, {601, "\x1b"}}, true},
      {"N", {{601, "\x1b"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait_answer);
    ScanBench b;
    b.scan.entry = Range("1400000", "1410000", "0001");  // 10 Hz steps
    b.scan.wait_answer = c.wait_answer;
    b.meter_at = [](int64_t) { return 100; };
    b.keys = c.keys;
    std::string right_column_while_waiting;
    // Replaces the bench's own probe, so rows_seen stays empty in this test and Seen would find
    // nothing. The right column is noted only while the wait line is up.
    b.s.probe = [&] {
      if (b.s.t.Row(25).starts_with(kWaitLine)) right_column_while_waiting = b.DigitColumn(78);
    };
    b.on_step = [&](int step) {
      if (step == 600) {
        // The 599th bar stands at column 615; column 616 stays empty.
        EXPECT_EQ(b.Pixel(615, 300), 2);
        EXPECT_EQ(b.Pixel(616, 300), 1);
      }
      if (step == 601) {
        // A new graph from where the scan stands: cleared, the frequency down the left edge.
        EXPECT_EQ(b.Pixel(615, 300), 1);
        EXPECT_EQ(b.DigitColumn(1), "14.006.00");
      }
    };

    EXPECT_EQ(StartManualScan(b.scan), ScanEnd::kLeaveScan);

    EXPECT_EQ(b.ScanTonesHz(), (std::vector<int>{700, 1300, 700}));
    EXPECT_EQ(right_column_while_waiting, c.waited ? "14.006.00" : "");
    // Not tuned to the start again: the 601st step goes on from 14.006.00.
    const std::vector<std::string> trace = b.Trace(false);
    // The start and 601 steps make 602 frequencies. The ASSERT keeps the two index reads below
    // inside the vector.
    ASSERT_EQ(trace.size(), 602u);
    EXPECT_EQ(trace[600], "14.006.00");
    EXPECT_EQ(trace[601], "14.006.01");
  }
}

// The step "5000" is 50.00 kHz, so three steps reach 29.950.00 and the fourth sum is 30.000.00.
// The stop of 29.990.00 lies between the two and is never tuned exactly.
TEST(ScanEngineTest, TheScanStopsAtThirtyMegahertzWhenTheRadioDoesNotFollow) {
  ScanBench b;
  b.follow = false;  // the radio keeps reporting 14.250.00
  b.scan.entry = Range("2980000", "2999000", "5000");
  b.keys = {{4, " "}, {5, "\x1b"}};

  EXPECT_EQ(StartManualScan(b.scan), ScanEnd::kBackToMenu);

  // The fourth step reaches 30 MHz: the lock goes out, no frequency; Space steps again and
  // waits again.
  EXPECT_EQ(b.Trace(),
            (std::vector<std::string>{"29.800.00", "lock", "29.850.00", "lock", "29.900.00", "lock",
                                      "29.950.00", "lock", "lock"}));
  EXPECT_TRUE(b.s.t.Row(25).starts_with(kWaitLine));
}

// Space on the first step opens the wait screen with none of the tones heard at a stop, so the
// tones listed come from the keys alone. In the transmit case a single ESC does both jobs: it
// sends the unkey frame and goes back to the menu. The sound key plays its two tones in falling or
// rising order in both directions, even as it switches the sound off.
TEST(ScanEngineTest, TheWaitScreenKeys) {
  struct Case {
    std::string name;
    std::vector<KeysAt> keys;         // Space on the first step opens the wait screen
    std::vector<std::string> frames;  // after the first step
    std::vector<int> tones_hz;
    int beeps;
    SoundMode sound_mode;  // afterwards; the scan starts in beep mode
  };
  const Case cases[] = {
      {"transmit, ESC unkeys first",
       {{1, " \r"}, {1, "\x1b", 2}},
       {"00 00 00 01 0F", "00 00 00 00 0F"},
       {1500, 1000, 500, 500, 1000, 1500},
       0,
       SoundMode::kBeep},
      {"sound off", {{1, " !\x1b"}}, {}, {1000, 1400}, 0, SoundMode::kOff},
      {"sound off and on again",
       {{1, " !!\x1b"}},
       {},
       {1000, 1400, 1400, 1000},
       0,
       SoundMode::kBeep},
      {"tuner", {{1, " Tk\x1b"}}, {"00 00 00 00 82"}, {}, 0, SoundMode::kBeep},
      {"fine tuning up and down",
       {{1, " +"}, {1, "-", 1}, {1, "\x1b", 2}},
       {"00 00 00 00 8E", "00 00 00 01 8E"},
       {600, 600},
       0,
       SoundMode::kBeep},
      {"a refused key", {{1, " z\x1b"}}, {}, {}, 1, SoundMode::kBeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanBench b;
    b.scan.entry = Range("1420000", "1421000", "0100");
    b.keys = c.keys;
    EXPECT_EQ(StartManualScan(b.scan), ScanEnd::kBackToMenu);
    const std::vector<std::string> frames = b.s.FramesWithoutPolls();
    // The start, one lock and the first step come before any frame of a key. Fewer than three
    // would put begin() + 3 past the end.
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(frames.begin() + 3, frames.end()), c.frames);
    EXPECT_EQ(b.ScanTonesHz(), c.tones_hz);
    EXPECT_EQ(b.s.t.speaker.beeps(), c.beeps);
    EXPECT_EQ(b.s.session.settings.sound_mode, c.sound_mode);
    EXPECT_FALSE(b.s.link.transmitting());
  }
}

TEST(ScanEngineTest, TheTunerWaitCannotBeCutShort) {
  ScanBench b;
  b.scan.entry = Range("1420000", "1421000", "0100");
  b.keys = {{1, " Tk\x1b"}};  // the k comes at once, during the tuner's first wait
  EXPECT_EQ(StartManualScan(b.scan), ScanEnd::kBackToMenu);
  // Takes the full record with its times, not the list without polls, because the first frame
  // after the tuner command may well be a poll.
  const auto& frames = b.s.radio.frames();
  const auto tuner = std::find_if(frames.begin(), frames.end(),
                                  [](const auto& f) { return f.bytes[4] == opcode::kTunerStart; });
  ASSERT_NE(tuner, frames.end());
  ASSERT_NE(tuner + 1, frames.end());
  // 350000 empty passes: three and a half seconds before the radio is asked anything again.
  EXPECT_GE((tuner + 1)->time_s - tuner->time_s, 3.5);
  EXPECT_TRUE(b.s.t.Row(25).starts_with(kWaitLine));
}

// Three entries of a scan file, each two steps long, in three bands and modes.
std::vector<ScanEntry> ThreeEntries() {
  return {Range("1420000", "1420200", "0100", "2", "2", "twenty metres"),
          Range("0705000", "0705200", "0100", "7", "1", "forty"),
          Range("2120000", "2120200", "0100", "-", "3", "fifteen metres packet")};
}

// Each pass is two steps, so entry 0 (two passes) covers steps 1 to 4, entry 1 steps 5 and 6, and
// entry 2 (three passes) steps 7 to 12; step 13 is the file starting over. The mode goes out once
// per entry, while the start frequency is sent again for each pass. Entries are numbered from 0 on
// the screen, passes from 1.
TEST(ScanEngineTest, AFileScanMakesEachEntrysPassesThenStartsTheFileAgain) {
  ScanBench b;
  b.WriteScanFile(ThreeEntries());
  b.keys = {{13, "\x1b"}};
  std::map<int, std::string> row9;
  std::map<int, std::string> row10;
  std::map<int, std::string> row11;
  b.on_step = [&](int step) {
    row9[step] = b.s.t.Row(9).substr(51, 24);
    row10[step] = b.s.t.Row(10).substr(51, 24);
    row11[step] = b.s.t.Row(11).substr(51, 20);
  };

  EXPECT_EQ(StartFileScan(b.scan), ScanEnd::kLeaveScan);

  const std::vector<std::string> twenty = {"14.200.00", "14.201.00", "14.202.00"};
  const std::vector<std::string> forty = {"07.050.00", "07.051.00", "07.052.00"};
  const std::vector<std::string> fifteen = {"21.200.00", "21.201.00", "21.202.00"};
  std::vector<std::string> expected = {"mode 01"};
  for (int pass = 0; pass < 2; ++pass)
    expected.insert(expected.end(), twenty.begin(), twenty.end());
  expected.push_back("mode 06");
  expected.insert(expected.end(), forty.begin(), forty.end());
  expected.push_back("mode 0B");
  for (int pass = 0; pass < 3; ++pass) {
    expected.insert(expected.end(), fifteen.begin(), fifteen.end());
  }
  expected.insert(expected.end(), {"mode 01", "14.200.00", "14.201.00"});
  EXPECT_EQ(b.Trace(false), expected);

  EXPECT_EQ(row10[1], "Entry #  0    Pass =  1 ");
  EXPECT_EQ(row10[3], "Entry #  0    Pass =  2 ");
  EXPECT_EQ(row10[5], "Entry #  1    Pass =  1 ");
  EXPECT_EQ(row10[11], "Entry #  2    Pass =  3 ");
  EXPECT_EQ(row10[13], "Entry #  0    Pass =  1 ");
  EXPECT_EQ(row9[13], "Scan File: TEST.SCF     ");
  EXPECT_EQ(row11[13], "> TWENTY METRES     ");
  EXPECT_FALSE(b.scan.file.is_open());
  // Leaving the scan takes them away again.
  for (const int row : {9, 10, 11}) EXPECT_EQ(b.s.t.Row(row).substr(51), std::string(29, ' '));
}

TEST(ScanEngineTest, ASecondFileScanStartsFromTheFirstEntry) {
  ScanBench b;
  b.WriteScanFile(ThreeEntries());
  b.keys = {{5, "\x1b"}};  // the first step of the forty-metre entry
  EXPECT_EQ(StartFileScan(b.scan), ScanEnd::kLeaveScan);
  b.s.radio.ClearFrames();
  // The step count runs on from 5, so step 6 is the first of the second scan. The frames were
  // cleared above so that the trace holds that scan only.
  b.keys = {{6, "\x1b"}};
  std::string row10;
  b.on_step = [&](int) { row10 = b.s.t.Row(10).substr(51, 24); };
  EXPECT_EQ(StartFileScan(b.scan), ScanEnd::kLeaveScan);
  EXPECT_EQ(b.Trace(false), (std::vector<std::string>{"mode 01", "14.200.00", "14.201.00"}));
  EXPECT_EQ(row10, "Entry #  0    Pass =  1 ");
}

// A key without a code repeats the last mode sent, and sends nothing if none has been sent yet.
// The first entry's loop count of "0" still makes one pass of two steps, so step 3 falls in the
// second entry.
TEST(ScanEngineTest, AModeKeyOutsideTheTableSendsTheLastModeAgainOrNone) {
  struct Case {
    std::string first_key;
    std::string second_key;
    std::vector<std::string> modes;
  };
  const Case cases[] = {
      {"2", "x", {"mode 01", "mode 01"}},
      {"x", "7", {"mode 06"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_key + c.second_key);
    ScanBench b;
    b.WriteScanFile({Range("1420000", "1420200", "0100", c.first_key, "0"),
                     Range("0705000", "0705200", "0100", c.second_key, "1")});
    b.keys = {{3, "\x1b"}};
    EXPECT_EQ(StartFileScan(b.scan), ScanEnd::kLeaveScan);
    std::vector<std::string> modes;
    for (const std::string& frame : b.Trace(false)) {
      if (frame.starts_with("mode")) modes.push_back(frame);
    }
    EXPECT_EQ(modes, c.modes);
  }
}

// Start equals stop, so each pass is one step and one pause: the start, a lock, and the same
// frequency again. Steps 1 and 2 are the two passes of the first entry, step 3 the second entry,
// and step 4 the first entry again, where ESC ends the pause before its closing 1400 Hz.
TEST(ScanEngineTest, ASingleFrequencyEntryMakesOneBarAndOnePauseAPass) {
  ScanBench b;
  b.WriteScanFile({Range("1420000", "1420000", "0000", "2", "2"),
                   Range("0705000", "0705000", "0000", "1", "1")});
  b.keys = {{4, "\x1b"}};  // in the S-pause of the second pass over the file
  EXPECT_EQ(StartFileScan(b.scan), ScanEnd::kBackToMenu);
  EXPECT_EQ(b.Trace(),
            (std::vector<std::string>{"mode 01", "14.200.00", "lock", "14.200.00", "14.200.00",
                                      "lock", "14.200.00", "mode 00", "07.050.00", "lock",
                                      "07.050.00", "mode 01", "14.200.00", "lock", "14.200.00"}));
  EXPECT_EQ(b.ScanTonesHz(), (std::vector<int>{500, 1400, 500, 1400, 500, 1400, 500}));
}

// Ranges that end at their first step go from one range end to the next without the key test:
// ESC is read there too, and leaves the scan. The scan is stopped by force after 40 steps.
TEST(ScanEngineTest, EscLeavesAScanWhoseRangesEndAtTheirFirstStep) {
  // Thrown from on_step, through the responder and out of the scan call, so a scan that ignores
  // ESC fails the test instead of hanging it. The end then stays empty and matches no ScanEnd.
  struct TooManySteps {};
  struct Case {
    std::string name;
    bool file_scan;
    std::vector<KeysAt> keys;
    int steps;  // at the end
  };
  const Case cases[] = {
      {"a file of one-increment entries", true, {{5, "\x1b"}}, 5},
      {"a looped manual scan of one increment", false, {{5, "\x1b"}}, 5},
      // Another key is dropped there and the scan goes on.
      {"a file scan, x then ESC", true, {{3, "x"}, {6, "\x1b"}}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanBench b;
    b.on_step = [](int step) {
      if (step > 40) throw TooManySteps{};
    };
    b.keys = c.keys;
    std::optional<ScanEnd> end;
    try {
      if (c.file_scan) {
        b.WriteScanFile({Range("1420000", "1420100", "0100", "2", "2"),
                         Range("0705000", "0705100", "0100", "1", "1")});
        end = StartFileScan(b.scan);
      } else {
        b.scan.entry = Range("1420000", "1420100", "0100");
        b.scan.loop_answer = "Y";
        end = StartManualScan(b.scan);
      }
    } catch (const TooManySteps&) {
    }
    EXPECT_EQ(end, ScanEnd::kLeaveScan);
    EXPECT_EQ(b.steps, c.steps);
    EXPECT_FALSE(b.scan.file.is_open());
    // The dropped x must not ring either, unlike a refused key in an S-pause or on the wait
    // screen.
    EXPECT_EQ(b.s.t.speaker.beeps(), 0);
  }
}

// An entry with over-long digit fields tunes the digits it shows, and no step scrolls the screen.
TEST(ScanEngineTest, AFileEntryWithOverLongFieldsKeepsTheScreenInPlace) {
  ScanBench b;
  ScanEntry entry = Range("1420000", "1421000", "0100", "2", "1", "twenty metres and more");
  entry.start_digits[1] = "44";
  entry.stop_digits[4] = "16";
  entry.step_digits[1] = "01";
  entry.step_text = "0100000000000";
  b.WriteScanFile({entry});
  b.keys = {{3, "\x1b"}};
  std::string row25;
  b.on_step = [&](int) { row25 = b.s.t.Row(25); };
  EXPECT_EQ(StartFileScan(b.scan), ScanEnd::kLeaveScan);
  EXPECT_EQ(b.Trace(false), (std::vector<std::string>{"mode 01", "14.200.00", "14.201.00",
                                                      "14.202.00", "14.203.00"}));
  EXPECT_EQ(row25,
            "   Scan From: 14.200.00   To: 14.216.00  Inc: .001.00    Press <SP> to Pause    ");
  EXPECT_EQ(b.s.t.console.screen().layout_overruns().wraps, 0u);
  EXPECT_EQ(b.s.t.console.screen().layout_overruns().scrolls, 0u);
}

// Blank lines and a line of spaces are not entries. As a file scan starts its file again at the
// end, one without entries has to end by itself: no ESC is planned here, nothing is sent to tune
// the radio, and the file is closed.
TEST(ScanEngineTest, AFileWithNoEntryGoesBackToTheMenu) {
  ScanBench b;
  b.s.t.WriteFile("EMPTY.SCF", "\r\n\r\n\r\n   \r\n\r\n\r\n");
  b.scan.scan_file_name = "EMPTY.SCF";
  EXPECT_EQ(StartFileScan(b.scan), ScanEnd::kBackToMenu);
  EXPECT_TRUE(b.s.FramesWithoutPolls().empty());
  EXPECT_FALSE(b.scan.file.is_open());
}

}  // namespace
}  // namespace pelmo
