#include "memory/memory_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_error.h"
#include "program/error_handler.h"
#include "program/step_keys.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

using Strings = std::vector<std::string>;

// Record lines without their channel number: 14.250.00 MHz USB and 7.050.00 MHz LSB.
constexpr char kTwentyMetresUsb[] = "0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0";
constexpr char kFortyMetresLsb[] = "0,10,193,232,0,0,0,0,0,0,0,0,0,0,0,0";
constexpr char kEmpty[] = "255,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";

// A memory file of 99 lines as the save writes them: the records given, every other channel
// empty.
std::string MemoryFile(const std::map<int, std::string>& records) {
  std::string text;
  for (int channel = 1; channel <= 99; ++channel) {
    const auto found = records.find(channel);
    text += std::to_string(channel) + "," + (found != records.end() ? found->second : kEmpty);
    text += "\r\n";
  }
  return text;
}

// The memory functions' transfers on a blank main screen, on COM1 of a scripted radio. Every
// screen shown is kept, also where the program waits without polling.
class Transfer {
 public:
  Transfer() {
    s.OpenLinkOnBlankScreen();
    s.session.settings.meter_reset_limit = 30;
    s.t.frontend.on_present = [this](const ScreenModel&) { Look(); };
    s.probe = [this] {
      Look();
      outline_colours.insert(s.t.console.screen().PixelAt(5, 130));
    };
  }

  bool Seen(size_t row, size_t col, std::string_view text) const {
    return std::any_of(screens.begin(), screens.end(), [&](const Strings& rows) {
      return rows[row - 1].compare(col - 1, text.size(), text) == 0;
    });
  }
  // The fake times at which frames with this opcode were written.
  std::vector<double> TimesOf(uint8_t opcode) const {
    std::vector<double> times;
    for (const auto& sent : s.radio.frames()) {
      if (sent.bytes[4] == opcode) times.push_back(sent.time_s);
    }
    return times;
  }
  // The frequency frames of the sub VFO, as text.
  Strings SubFrequencies() const {
    Strings out;
    for (const Frame& frame : s.radio.FramesWithOpcode(opcode::kSetSubFrequency)) {
      out.push_back(FrameText(frame));
    }
    return out;
  }
  void PressAt(double at_s, char key) { s.t.frontend.PushAt(at_s, CharKey(key)); }

  StationFixture s;
  MemoryState memory{s.session};
  std::vector<Strings> screens;
  // The colours seen on the left edge of the sub VFO box while the radio was polled.
  std::set<int> outline_colours;

 private:
  void Look() {
    Strings rows;
    for (int row = 1; row <= 25; ++row) rows.push_back(s.t.Row(row));
    if (screens.empty() || screens.back() != rows) screens.push_back(rows);
  }
};

int ErrorNumberOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const DeviceError& error) {
    return error.number();
  }
  return 0;
}

// --- Saving -------------------------------------------------------------------------------

TEST(SaveAllMemories, WritesNinetyNineLinesFromTheRadioWithoutPolling) {
  Transfer x;
  x.s.radio.state().memories[1] = ScriptedRadio::MakeRecord({.freq_10hz = 1'425'000, .mode = 1});
  x.s.radio.state().memories[99] = ScriptedRadio::MakeRecord({.freq_10hz = 705'000, .skip = 3});
  x.s.t.WriteFile("DX.MEM", "old");
  x.s.t.frontend.Push(CharKey('x'));
  SaveAllMemories(x.memory, "DX.MEM");

  std::string expected;
  Strings requests;
  for (int channel = 1; channel <= 99; ++channel) {
    std::string line = std::to_string(channel) + "," + kEmpty;
    if (channel == 1) line = "1,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0";
    if (channel == 99) line = "99,0,10,193,232,0,0,0,0,0,0,0,0,0,0,3,0";
    expected += line + "\r\n";
    char request[16];
    std::snprintf(request, sizeof request, "%02X 00 00 04 10", channel);
    requests.push_back(request);
  }
  EXPECT_EQ(x.s.t.ReadFile("DX.MEM"), expected);
  EXPECT_EQ(x.s.t.TemporaryFiles(), std::vector<std::string>{});
  // One record request per channel and nothing else: no poll, and the key is still there.
  EXPECT_EQ(x.s.radio.FramesText(), requests);
  EXPECT_EQ(x.s.t.console.PollKey(), Key('x'));
  EXPECT_TRUE(x.Seen(20, 25, "************ WAIT ************"));
  EXPECT_EQ(x.s.t.Row(20).substr(24, 30), "************ DONE ************");
  EXPECT_EQ(x.s.t.speaker.tones_only().size(), 2u);
}

TEST(SaveAllMemories, FromAnAllEmptyRadioIsStillNinetyNineLines) {
  Transfer x;
  SaveAllMemories(x.memory, "EMPTY.MEM");
  const std::string text = x.s.t.ReadFile("EMPTY.MEM");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 99);
  EXPECT_EQ(text.substr(0, 37), "1,255,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
  EXPECT_EQ(text.substr(text.size() - 38), "99,255,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
  EXPECT_EQ(text.size(), 9 * 37 + 90 * 38u);
}

TEST(SaveAllMemories, ARadioThatStopsAnsweringLeavesTheOldFileAsItWas) {
  Transfer x;
  const std::string old_file = MemoryFile({{1, kTwentyMetresUsb}});
  x.s.t.WriteFile("DX.MEM", old_file);
  x.s.radio.SetResponder([&x](const Frame& frame) -> std::optional<std::vector<uint8_t>> {
    if (frame[4] == opcode::kStatusUpdate && frame[0] == 50) return std::nullopt;
    return x.s.radio.DefaultReply(frame);
  });
  EXPECT_EQ(ErrorNumberOf([&x] { SaveAllMemories(x.memory, "DX.MEM"); }), 24);
  // Channel 50 is asked for once more before the save gives up.
  EXPECT_EQ(x.s.radio.FramesWithOpcode(opcode::kStatusUpdate).size(), 51u);
  EXPECT_EQ(x.s.t.ReadFile("DX.MEM"), old_file);
  EXPECT_EQ(x.s.t.TemporaryFiles(), std::vector<std::string>{});
  EXPECT_FALSE(x.Seen(20, 25, "************ DONE ************"));
}

// --- Programming ----------------------------------------------------------------------------

// The commands that set the main VFO from a 14.250.00 MHz record with `mode_frames` and store it
// in channel 1: after the frequency and the mode, the clarifier clear, its repetition, both
// clarifiers off (byte 5 = 0), simplex and an offset of 0.
Strings ChannelOneFrames(const Strings& mode_frames, const Strings& after_write = {}) {
  Strings frames = {"00 00 00 00 81", "00 50 42 01 0A"};
  frames.insert(frames.end(), mode_frames.begin(), mode_frames.end());
  for (const char* frame :
       {"00 00 00 FF 09", "00 00 00 FF 09", "00 00 00 00 09", "00 00 00 80 09", "00 00 00 00 09",
        "00 00 00 80 09", "00 00 00 00 84", "00 00 00 FF 09", "00 00 00 01 03"}) {
    frames.push_back(frame);
  }
  frames.insert(frames.end(), after_write.begin(), after_write.end());
  return frames;
}

TEST(ProgramMemoriesFromFile, EachRecordSendsItsCommandsAndAnEmptyOneClearsItsChannel) {
  struct Case {
    std::string_view what;
    std::string record;  // channel 1's, channel 99 is empty
    Strings channel_one;
  };
  const Case cases[] = {
      {"USB with the 2.4 kHz filter", kTwentyMetresUsb,
       ChannelOneFrames({"00 00 00 01 0C", "00 00 00 00 8C"})},
      {"CW narrow with its 500 Hz filter", "0,21,190,104,0,0,0,2,2,0,0,0,0,0,0,0",
       ChannelOneFrames({"00 00 00 03 0C", "00 00 00 02 8C"})},
      {"RTTY, upper side", "0,21,190,104,0,0,0,5,128,0,0,0,0,0,0,0",
       ChannelOneFrames({"00 00 00 09 0C", "00 00 00 00 8C"})},
      {"RTTY", "0,21,190,104,0,0,0,5,0,0,0,0,0,0,0,0",
       ChannelOneFrames({"00 00 00 08 0C", "00 00 00 00 8C"})},
      {"marked SKIP", "0,21,190,104,0,0,0,3,1,0,0,0,0,0,3,0",
       ChannelOneFrames({}, {"00 00 01 01 8D"})},
      {"not a skip mark", "0,21,190,104,0,0,0,3,1,0,0,0,0,0,7,0", ChannelOneFrames({})},
      {"byte 1 of 128 is empty in a file",
       "128,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0",
       {"00 00 00 00 81", "00 00 01 01 03"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Transfer x;
    x.s.t.WriteFile("P.MEM", MemoryFile({{1, c.record}}));
    ProgramMemoriesFromFile(x.memory, "P.MEM");
    Strings expected = c.channel_one;
    for (int channel = 2; channel <= 99; ++channel) {
      char clear[16];
      std::snprintf(clear, sizeof clear, "00 00 01 %02X 03", channel);
      expected.insert(expected.end(), {"00 00 00 00 81", clear});
    }
    // Nothing but these: programming reads nothing from the radio.
    EXPECT_EQ(x.s.radio.FramesText(), expected);
    // An empty channel 99 ends it without the closing message.
    EXPECT_FALSE(x.Seen(20, 25, "************ DONE ************"));
  }
}

TEST(ProgramMemoriesFromFile, ThePausesAreGapsAtTheRadioNotOnlyInTheProgram) {
  Transfer x;
  x.s.t.WriteFile("P.MEM", MemoryFile({{1, kTwentyMetresUsb}, {99, kFortyMetresLsb}}));
  ProgramMemoriesFromFile(x.memory, "P.MEM");
  const auto& frames = x.s.radio.frames();
  const double frame_s = 5 * kLineByteSeconds;
  // Channel 1: 0x81, frequency, mode, bandwidth and the first clear go out back to back; the
  // next clarifier command waits until they have reached the radio, and then the pause.
  const auto first_clear = std::find_if(frames.begin(), frames.end(), [](const auto& sent) {
    return sent.bytes[4] == opcode::kClarifier;
  });
  ASSERT_NE(first_clear, frames.end());
  const double sent_by_s = frames.front().time_s + 5 * frame_s;
  EXPECT_GE(std::next(first_clear)->time_s, sent_by_s + 0.01 - 1e-9);
  // The same after each write: the next channel's 0x81 follows the write's arrival and a pause.
  const auto first_write = std::find_if(frames.begin(), frames.end(), [](const auto& sent) {
    return sent.bytes[4] == opcode::kWriteMemory;
  });
  ASSERT_NE(first_write, frames.end());
  EXPECT_GE(std::next(first_write)->time_s, first_write->time_s + frame_s + 0.001 - 1e-9);
}

// A radio that answers faster than the line (the built-in simulator unpaced) must not leave the
// link's line clock ahead of the real one: after a long run of fast polling the pauses are still
// pauses of milliseconds.
TEST(ProgramMemoriesFromFile, AfterLongFastPollingThePausesStayShort) {
  Transfer x;
  x.s.radio.SetLinePaced(false);
  x.s.probe = nullptr;  // no screens kept: they are not what this is about
  for (int pass = 0; pass < 10'000; ++pass) MemoryPollPass(x.memory);
  x.s.radio.ClearFrames();
  x.s.t.WriteFile("P.MEM", MemoryFile({{1, kTwentyMetresUsb}}));
  const double start_s = x.s.t.clock.MonotonicSeconds();
  ProgramMemoriesFromFile(x.memory, "P.MEM");
  const auto& frames = x.s.radio.frames();
  const auto first_clear = std::find_if(frames.begin(), frames.end(), [](const auto& sent) {
    return sent.bytes[4] == opcode::kClarifier;
  });
  ASSERT_NE(first_clear, frames.end());
  ASSERT_NE(std::next(first_clear), frames.end());
  // The 1,000-pass gap of 10 ms behind at most the frames sent since the start.
  EXPECT_LT(std::next(first_clear)->time_s - start_s, 0.1);
  EXPECT_LT(x.s.t.clock.MonotonicSeconds() - start_s, 5.0) << "the whole run, clicks and all";
}

TEST(ProgramMemoriesFromFile, TheOffsetDirectionFollowsEachRecordsOwnSign) {
  Transfer x;
  x.s.t.WriteFile("P.MEM", MemoryFile({{1, "0,21,190,104,0,255,6,1,0,0,0,0,0,0,0,0"},
                                       {2, "0,21,190,104,0,0,250,1,0,0,0,0,0,0,0,0"}}));
  ProgramMemoriesFromFile(x.memory, "P.MEM");
  Strings offsets;
  for (const std::string& frame : x.s.radio.FramesText()) {
    if (frame.substr(0, 5) == "50 02") offsets.push_back(frame);
  }
  EXPECT_EQ(offsets, (Strings{"50 02 FF FF 09", "50 02 00 FF 09"}));
}

TEST(ProgramMemoriesFromFile, AFullChannel99EndsWithDoneAndWhatFollowsItIsNotRead) {
  Transfer x;
  x.s.t.console.WriteAt(15, 1, "LISTING");
  x.s.t.WriteFile("P.MEM", MemoryFile({{99, kFortyMetresLsb}}) + "100,x\r\n");
  ProgramMemoriesFromFile(x.memory, "P.MEM");
  const Strings frames = x.s.radio.FramesText();
  EXPECT_EQ(frames.back(), "00 00 00 63 03");
  EXPECT_EQ(x.s.radio.FramesWithOpcode(opcode::kMemoryFunctions).size(), 99u);
  // The listing and the prompt stand while the radio is programmed; then DONE on a clear area.
  ASSERT_FALSE(x.screens.empty());
  EXPECT_EQ(x.screens.front()[14].substr(0, 7), "LISTING");
  EXPECT_EQ(x.s.t.Row(20).substr(24, 30), "************ DONE ************");
  EXPECT_EQ(x.s.t.Row(15).substr(0, 7), "       ");
  EXPECT_GE(x.s.t.clock.MonotonicSeconds(), 1.55);
}

TEST(ProgramMemoriesFromFile, ABadFileIsReportedBeforeAnythingIsSent) {
  struct Case {
    std::string_view what;
    std::optional<std::string> file;  // nothing: no such file
    int error_number;
  };
  std::string short_file = MemoryFile({{1, kTwentyMetresUsb}});
  short_file.resize(short_file.size() - 20);
  std::string late_text = MemoryFile({{1, kTwentyMetresUsb}});
  late_text.replace(late_text.find("98,255"), 6, "98,abc");
  std::string late_byte = MemoryFile({{1, kTwentyMetresUsb}});
  late_byte.replace(late_byte.find("97,255"), 6, "97,300");
  const Case cases[] = {
      {"missing", std::nullopt, 53},
      {"the empty placeholder", "", 62},
      {"cut short in channel 99", short_file, 62},
      {"a text in channel 98", late_text, 13},
      {"a byte of 300 in channel 97", late_byte, 5},
      {"channel 0", "0," + std::string(kTwentyMetresUsb) + "\r\n", 5},
      {"channel 150", "150," + std::string(kTwentyMetresUsb) + "\r\n", 5},
      {"the file ends before channel 99", "1," + std::string(kTwentyMetresUsb) + "\r\n", 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Transfer x;
    if (c.file) x.s.t.WriteFile("P.MEM", *c.file);
    EXPECT_EQ(ErrorNumberOf([&x] { ProgramMemoriesFromFile(x.memory, "P.MEM"); }), c.error_number);
    EXPECT_TRUE(x.s.radio.frames().empty());
  }
}

TEST(ProgramMemoriesFromFile, StepKeysPressedMeanwhileGoOutOnlyAfterTheLastChannel) {
  Transfer x;
  DefineStepKeys(x.s.station);
  EnableStepKeys(x.s.t.console);
  std::map<int, std::string> all;
  for (int channel = 1; channel <= 99; ++channel) all[channel] = kTwentyMetresUsb;
  x.s.t.WriteFile("P.MEM", MemoryFile(all));
  x.s.t.frontend.PushAt(0.2, StepKey(scan::kPgUp));
  ProgramMemoriesFromFile(x.memory, "P.MEM");

  const Strings frames = x.s.radio.FramesText();
  const auto last_write = std::find(frames.rbegin(), frames.rend(), "00 00 00 63 03");
  ASSERT_NE(last_write, frames.rend());
  // The press came in while channels were still being programmed ...
  EXPECT_LT(
      0.2, x.s.radio.frames()[frames.size() - 1 - static_cast<size_t>(last_write - frames.rbegin())]
               .time_s);
  // ... and its 1 kHz step went out after the last of them, before the programming returned.
  EXPECT_EQ(std::count(last_write.base(), frames.end(), "00 00 00 00 8E"), 100);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), "00 00 00 00 8E"), 100);
}

TEST(ProgramMemoriesFromFile, AFailureOnTheWayStillLetsTheStepKeysGoAfterwards) {
  Transfer x;
  DefineStepKeys(x.s.station);
  EnableStepKeys(x.s.t.console);
  x.s.t.WriteFile("P.MEM", MemoryFile({{1, kTwentyMetresUsb}, {5, kTwentyMetresUsb}}));
  // The line breaks when channel 5 is being set up.
  x.s.radio.SetResponder([&x](const Frame& frame) {
    if (FrameText(frame) == "00 00 01 04 03") x.s.radio.FailWrites(57);
    return x.s.radio.DefaultReply(frame);
  });
  EXPECT_EQ(ErrorNumberOf([&x] { ProgramMemoriesFromFile(x.memory, "P.MEM"); }), 57);
  x.s.radio.FailWrites(std::nullopt);
  x.s.t.frontend.Push(StepKey(scan::kPgUp));
  x.s.t.console.Pause(EmptyCount(1000));
  EXPECT_EQ(x.s.radio.FramesWithOpcode(opcode::kFineStep).size(), 100u);
}

TEST(ProgramMemoriesFromFile, AShortFileGoesToTheErrorHandlerWhichRunsTheFunctionsAgain) {
  Transfer x;
  x.s.t.WriteFile("P.MEM", "1,0,21,190\r\n");
  int runs = 0;
  x.s.t.frontend.PushAt(10, CharKey('x'));
  ErrorHandler(x.s.session).Run(ErrorStage::kMainLoop, [&x, &runs] {
    ++runs;
    MemoryState fresh(x.s.session);
    ProgramMemoriesFromFile(fresh, "P.MEM");
  });
  // Reported with the number as a number text, tried once more from the start, then left to
  // the operator.
  EXPECT_EQ(runs, 2);
  bool reported = false;
  for (const Strings& rows : x.screens) {
    for (const std::string& row : rows) reported = reported || row.find("ERROR  62 ") != row.npos;
  }
  EXPECT_TRUE(reported);
  // Nothing programmed; only the polls of the message's wait for its key.
  EXPECT_TRUE(x.s.FramesWithoutPolls().empty());
}

// --- Scanning from a file into the sub VFO -------------------------------------------------

TEST(ScanFileToSub, TunesTheSubVfoToEachRecordForEightSecondsAndStartsAgainAfter99) {
  Transfer x;
  x.s.t.WriteFile("SUBS.MEM", MemoryFile({{1, kTwentyMetresUsb}, {3, kFortyMetresLsb}}));
  x.PressAt(20, '\x1b');
  ScanFileToSub(x.memory, "SUBS.MEM");

  const Strings commands = x.s.FramesWithoutPolls();
  ASSERT_GE(commands.size(), 10u);
  EXPECT_EQ(Strings(commands.begin(), commands.begin() + 10),
            (Strings{"00 00 00 01 83", "00 50 42 01 8A", "00 00 00 81 0C", "00 00 00 80 8C",
                     "00 00 00 FF 89", "00 00 00 00 89", "00 00 00 80 89", "00 00 00 00 89",
                     "00 00 00 80 89", "00 00 00 80 84"}));
  // Channel 2 and channels 4 to 99 are empty and passed over at once; after 99 the file is read
  // again from its start with dual receive sent again.
  EXPECT_EQ(x.SubFrequencies(), (Strings{"00 50 42 01 8A", "00 50 70 00 8A", "00 50 42 01 8A"}));
  const std::vector<double> tuned = x.TimesOf(opcode::kSetSubFrequency);
  for (size_t i = 1; i < tuned.size(); ++i) {
    EXPECT_GE(tuned[i] - tuned[i - 1], 8.0);
    EXPECT_LT(tuned[i] - tuned[i - 1], 8.5);
  }
  EXPECT_EQ(x.s.radio.FramesWithOpcode(opcode::kDualReceive).size(), 2u);

  EXPECT_TRUE(x.Seen(17, 19, "Scanning From File SUBS.MEM To VFO B (SUB)"));
  EXPECT_TRUE(x.Seen(19, 28, "Sub = Mem File Chan # 1   "));
  EXPECT_TRUE(x.Seen(19, 28, "Sub = Mem File Chan # 3   "));
  EXPECT_TRUE(x.Seen(23, 16, "Press Space to Pause or ESC to Return to Mem Menu"));
  // The sub VFO's box blinks while it dwells; ESC leaves it red.
  EXPECT_EQ(x.outline_colours, (std::set<int>{4, 12}));
  EXPECT_EQ(x.s.t.console.screen().PixelAt(5, 130), 4);
  EXPECT_LT(x.s.t.clock.MonotonicSeconds(), 21);
}

TEST(ScanFileToSub, ADwellAcrossMidnightStillEndsAfterEightSeconds) {
  Transfer x;
  x.s.t.clock.SetTime({1995, 12, 31, 23, 59, 56, 0});
  x.s.t.WriteFile("SUBS.MEM", MemoryFile({{1, kTwentyMetresUsb}, {2, kFortyMetresLsb}}));
  x.PressAt(12, '\x1b');
  ScanFileToSub(x.memory, "SUBS.MEM");
  const std::vector<double> tuned = x.TimesOf(opcode::kSetSubFrequency);
  ASSERT_EQ(tuned.size(), 2u);
  EXPECT_GE(tuned[1] - tuned[0], 8.0);
  EXPECT_LT(tuned[1] - tuned[0], 8.5);
}

TEST(ScanFileToSub, TimeInAPauseCountsSoALongPauseEndsTheDwellAtOnce) {
  Transfer x;
  x.s.t.WriteFile("SUBS.MEM", MemoryFile({{1, kTwentyMetresUsb}, {2, kFortyMetresLsb}}));
  x.PressAt(1, ' ');
  x.PressAt(21, ' ');
  x.PressAt(23, '\x1b');
  ScanFileToSub(x.memory, "SUBS.MEM");
  const std::vector<double> tuned = x.TimesOf(opcode::kSetSubFrequency);
  ASSERT_EQ(tuned.size(), 2u);
  EXPECT_GE(tuned[1], 21.0);
  EXPECT_LT(tuned[1], 21.5);
  EXPECT_TRUE(x.Seen(23, 16, "Press Space to Cont. or ESC to Return to Mem Menu"));
  // The pause goes on polling and blinking.
  EXPECT_EQ(x.outline_colours, (std::set<int>{4, 12}));
  EXPECT_GE(x.s.radio.FramesWithOpcode(opcode::kReadMeter).size(), 50u);
}

TEST(ScanFileToSub, EscapeLeavesFromTheDwellAndFromThePause) {
  struct Case {
    std::string_view what;
    std::vector<std::pair<double, char>> presses;
  };
  const Case cases[] = {
      {"dwell", {{3, '\x1b'}}},
      {"pause", {{1, ' '}, {3, '\x1b'}}},
      {"pause, other keys do nothing", {{1, ' '}, {2, 'x'}, {2.5, '\r'}, {3, '\x1b'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Transfer x;
    x.s.t.WriteFile("SUBS.MEM", MemoryFile({{1, kTwentyMetresUsb}, {2, kFortyMetresLsb}}));
    for (const auto& [at_s, key] : c.presses) x.PressAt(at_s, key);
    ScanFileToSub(x.memory, "SUBS.MEM");
    EXPECT_EQ(x.SubFrequencies(), Strings{"00 50 42 01 8A"});
    EXPECT_GE(x.s.t.clock.MonotonicSeconds(), 3);
    EXPECT_LT(x.s.t.clock.MonotonicSeconds(), 3.5);
    EXPECT_EQ(x.s.t.console.screen().PixelAt(5, 130), 4);
    EXPECT_EQ(x.s.t.speaker.beeps(), 0);
  }
}

TEST(ScanFileToSub, AFileWithoutDataReturnsAfterOnePass) {
  Transfer x;
  x.s.t.WriteFile("DEAD.MEM", MemoryFile({}));
  ScanFileToSub(x.memory, "DEAD.MEM");
  EXPECT_EQ(x.s.FramesWithoutPolls(), Strings{"00 00 00 01 83"});
  EXPECT_TRUE(x.s.radio.FramesWithOpcode(opcode::kReadMeter).empty());
}

TEST(ScanFileToSub, ABadRecordFailsWhenTheScanReachesIt) {
  Transfer x;
  std::string file = MemoryFile({{1, kTwentyMetresUsb}});
  file.replace(file.find("2,255"), 5, "2,abc");
  x.s.t.WriteFile("BAD.MEM", file);
  EXPECT_EQ(ErrorNumberOf([&x] { ScanFileToSub(x.memory, "BAD.MEM"); }), 13);
  EXPECT_EQ(x.SubFrequencies(), Strings{"00 50 42 01 8A"});
  EXPECT_GE(x.s.t.clock.MonotonicSeconds(), 8);
}

}  // namespace
}  // namespace pelmo
