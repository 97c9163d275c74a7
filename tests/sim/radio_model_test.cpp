/*
 * Drives RadioModel through raw five-byte frames, four data bytes and then the opcode, and checks
 * the state or reply that comes back. Frames meant to change something are compared with an edited
 * copy of StartState(), so a side effect on an unrelated field fails too. Frames that ask
 * something are compared byte by byte with records, flag bytes and meter values. The model has no
 * clock of its own here: each HandleFrame call is given the time in seconds, which is how tuning
 * timeouts and the moving meter are made repeatable. State carries over between frames sent to one
 * model, so the order of frames within a test matters.
 */
#include "sim/radio_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace pelmo::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// The time for frames whose moment does not matter. It is also the base for timeouts: a tuner
// start sent at 100 is expected to run until 108.
constexpr double kNow = 100.0;

// Sends the frames in order, all at the same moment, and returns the reply to the last one only.
// Replies to earlier frames are dropped, so a set-up frame can share a call with the request under
// test, but a reply that must be checked has to come last. With no frames the result is empty.
Bytes Send(RadioModel& model, std::initializer_list<Frame> frames, double now_s = kNow) {
  Bytes last;
  for (const Frame& frame : frames) last = model.HandleFrame(frame, now_s);
  return last;
}

// Turns a record into the vector type that Send returns, so that a reply and an expected record
// can be compared directly and joined together.
Bytes Record(const VfoState& vfo) {
  const DataRecord r = RecordFromVfo(vfo);
  return {r.begin(), r.end()};
}

// Each case sends its frames to a radio in the start state and names the change they must make;
// every other part of the state must stay as it was, and no reply may come.
struct CommandCase {
  // Becomes part of the test's name, so it has to be unique in the suite and hold only letters,
  // digits and underscores.
  std::string name;
  // Sent in order to one model, so early frames can set up what the last one acts on, such as
  // locking both dials before unlocking them.
  std::vector<Frame> frames;
  // Edits a fresh start state into the expected one. An empty body means that the frames must be
  // ignored or must cancel each other out.
  std::function<void(RadioState&)> change;
};

// Names the case, not its bytes, in test listings.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// Needs no members: each case builds its own model, so nothing leaks from one case to the next.
class CommandTest : public testing::TestWithParam<CommandCase> {};

// The expected state is built apart from the model, by the case's own edit, and so does not depend
// on how the model decodes a frame.
TEST_P(CommandTest, ChangesTheStateAsItsLabelSays) {
  const CommandCase& c = GetParam();
  RadioModel model(1);
  RadioState expected = StartState();
  c.change(expected);
  // The reply is checked after every frame, not just the last, so a set-up frame that starts to
  // answer is caught as well.
  for (const Frame& frame : c.frames) EXPECT_TRUE(model.HandleFrame(frame, kNow).empty());
  // Compares the whole state at once. A failure says only that the two differ, not which field, so
  // the case's name and its edit are the place to begin looking.
  EXPECT_TRUE(model.state() == expected);
}

// Memory channel 1, which is index 0. The dereference needs that channel to be filled in the start
// state; emptying it there would break this constant before any test runs.
const VfoState kMemory1 = *VfoFromRecord(StartState().memories[0]);

// For step commands whose effect shows only after many frames, such as 100 fine steps of 10 Hz
// making 1 kHz.
std::vector<Frame> Repeat(const Frame& frame, int times) {
  return std::vector<Frame>(times, frame);
}

// Frequencies and clarifier offsets travel as BCD with the lowest digits first: 00 50 42 01 is
// read backwards as 01425000, or 14.250.00 MHz in 10 Hz units. For the lock, mode, repeater and
// bandwidth opcodes, 0x80 added to byte 4 addresses the sub side, so 0x81 with opcode 0x0C sets
// USB on the sub VFO. For the clarifier opcode 0x09 the same bit picks the transmit clarifier
// instead. New cases should keep to opcodes that give no reply, because the test body rejects one.
INSTANTIATE_TEST_SUITE_P(EveryOpcode, CommandTest,
                         testing::
                             Values(
                                 CommandCase{"SplitOn",
                                             {{0, 0, 0, 1, 0x01}},
                                             [](RadioState& s) { s.split = true; }},
                                 CommandCase{"SplitOff",
                                             {{0, 0, 0, 1, 0x01}, {0, 0, 0, 0, 0x01}},
                                             [](RadioState&) {}},
                                 CommandCase{"RecallMemory",
                                             {{0, 0, 0, 1, 0x02}},
                                             [](RadioState& s) {
                                               // A recall fills memory_tune and leaves VFO A alone,
                                               // so the VFO's frequency is still there when the
                                               // dial goes back to it.
                                               s.dial_mode = DialMode::kMemory;
                                               s.memory_tune = kMemory1;
                                               // Frames count channels from 1 and the state counts
                                               // from 0, so channel 1 becomes 0.
                                               s.current_channel = 0;
                                             }},
                                 CommandCase{"RecallMemory5SetsChannel4",
                                             {{0, 0, 0, 5, 0x02}},
                                             [](RadioState& s) {
                                               s.dial_mode = DialMode::kMemory;
                                               // Index 4 is channel 5. It must be filled in the
                                               // start state, or there is no record to dereference.
                                               s.memory_tune = *VfoFromRecord(s.memories[4]);
                                               s.current_channel = 4;
                                             }},
                                 CommandCase{"RecallEmptyChannelDoesNothing",
                                             {{0, 0, 0, 40, 0x02}},
                                             [](RadioState&) {}},
                                 CommandCase{"StoreMainInto99",
                                             {{0, 0, 0, 0x63, 0x03}},
                                             [](RadioState& s) {
                                               // The channel in byte 4 is plain binary, not BCD:
                                               // 0x63 is channel 99, stored at index 98. Byte 3 is
                                               // 0 to store and 1 to clear.
                                               s.memories[98] = RecordFromVfo(s.vfo_a);
                                             }},
                                 CommandCase{"ClearChannel7",
                                             {{0, 0, 1, 7, 0x03}},
                                             [](RadioState& s) {
                                               // Clearing writes the empty mark into the first byte
                                               // and zero into the rest, so nothing of the old
                                               // contents may remain.
                                               s.memories[6] = DataRecord{kEmptyChannelByte};
                                             }},
                                 CommandCase{"WriteChannel0IsIgnored",
                                             {{0, 0, 0, 0, 0x03}},
                                             [](RadioState&) {}},
                                 CommandCase{"LockBothDials",
                                             {{0, 0, 0, 1, 0x04}, {0, 0, 0, 0x81, 0x04}},
                                             [](RadioState& s) {
                                               // Byte 4 is 0x01 for the main dial and 0x81 for the
                                               // sub dial, so it takes two frames to lock both.
                                               s.main_dial_locked = s.sub_dial_locked = true;
                                             }},
                                 CommandCase{"UnlockBothDials",
                                             {{0, 0, 0, 1, 0x04},
                                              {0, 0, 0, 0x81, 0x04},
                                              {0, 0, 0, 0, 0x04},
                                              {0, 0, 0, 0x80, 0x04}},
                                             [](RadioState&) {}},
                                 CommandCase{"SwapVfos",
                                             {{0, 0, 0, 1, 0x05}},
                                             [](RadioState& s) { std::swap(s.vfo_a, s.vfo_b); }},
                                 CommandCase{"MemoryToVfo",
                                             {{0, 0, 0, 1, 0x06}},
                                             [](RadioState& s) { s.vfo_a = kMemory1; }},
                                 CommandCase{"StepUp100kHz",
                                             {{0, 0, 0, 0, 0x07}},
                                             [](RadioState& s) { s.vfo_a.freq_10hz += 10000; }},
                                 CommandCase{"StepUp1MHz",
                                             {{0, 0, 1, 0, 0x07}},
                                             [](RadioState& s) { s.vfo_a.freq_10hz += 100000; }},
                                 CommandCase{"StepDown100kHz",
                                             {{0, 0, 0, 0, 0x08}},
                                             [](RadioState& s) { s.vfo_a.freq_10hz -= 10000; }},
                                 CommandCase{"StepDown1MHz",
                                             {{0, 0, 1, 0, 0x08}},
                                             [](RadioState& s) { s.vfo_a.freq_10hz -= 100000; }},
                                 CommandCase{"StepsStopAtTheLowEnd", Repeat({0, 0, 1, 0, 0x08}, 20),
                                             [](RadioState& s) { s.vfo_a.freq_10hz = 10000; }},
                                 CommandCase{"RxClarifierOn",
                                             {{0, 0, 0, 1, 0x09}},
                                             [](RadioState& s) { s.vfo_a.rx_clarifier = true; }},
                                 CommandCase{"TxClarifierOn",
                                             {{0, 0, 0, 129, 0x09}},
                                             [](RadioState& s) { s.vfo_a.tx_clarifier = true; }},
                                 CommandCase{"ClarifiersOff",
                                             {{0, 0, 0, 1, 0x09},
                                              {0, 0, 0, 129, 0x09},
                                              {0, 0, 0, 0, 0x09},
                                              {0, 0, 0, 128, 0x09}},
                                             [](RadioState&) {}},
                                 CommandCase{
                                     "OffsetPlus5_60kHz",
                                     {{0x60, 0x05, 0x00, 0xFF, 0x09}},
                                     [](RadioState& s) { s.vfo_a.clarifier_offset_10hz = 560; }},
                                 CommandCase{
                                     "OffsetMinus1_20kHz",
                                     {{0x20, 0x01, 0xFF, 0xFF, 0x09}},
                                     [](RadioState& s) { s.vfo_a.clarifier_offset_10hz = -120; }},
                                 CommandCase{
                                     "OffsetCleared",
                                     {{0x50, 0x02, 0xFF, 0xFF, 0x09}, {0, 0, 0, 0xFF, 0x09}},
                                     [](RadioState&) {}},
                                 CommandCase{
                                     "OffsetWithBadBcdIsIgnored",
                                     {{0x5A, 0x02, 0x00, 0xFF, 0x09}},
                                     [](RadioState&) {}},
                                 CommandCase{"SubClarifier",
                                             {{0, 0, 0, 1, 0x89}, {0x50, 0x02, 0x00, 0xFF, 0x89}},
                                             [](RadioState& s) {
                                               // Opcode 0x89 does for the sub VFO what 0x09 does
                                               // for the main one.
                                               s.vfo_b.rx_clarifier = true;
                                               // Byte 4 of 0xFF marks the frame as an offset
                                               // instead of an on/off switch, and byte 3 of 0xFF
                                               // makes the offset negative. Here 50 02 reads as
                                               // 0250, which is 250 units of 10 Hz, or +2.50 kHz.
                                               s.vfo_b.clarifier_offset_10hz = 250;
                                             }},
                                 CommandCase{
                                     "MainFrequency14_250_00",
                                     {{0x00, 0x50, 0x42, 0x01, 0x0A}},
                                     [](RadioState& s) { s.vfo_a.freq_10hz = 1425000; }},
                                 CommandCase{
                                     "MainFrequency07_040_50",
                                     {{0x50, 0x40, 0x70, 0x00, 0x0A}},
                                     [](RadioState& s) { s.vfo_a.freq_10hz = 704050; }},
                                 CommandCase{"SubFrequency29_999_99",
                                             {{0x99, 0x99, 0x99, 0x02, 0x8A}},
                                             [](RadioState& s) { s.vfo_b.freq_10hz = 2999999; }},
                                 CommandCase{
                                     "FrequencyZeroIsOutOfRange",
                                     {{0, 0, 0, 0, 0x0A}},
                                     [](RadioState&) {}},
                                 CommandCase{"FrequencyWithBadBcdIsIgnored",
                                             {{0x0F, 0x50, 0x42, 0x01, 0x0A}},
                                             [](RadioState&) {}},
                                 CommandCase{
                                     "ModeLsb",
                                     {{0, 0, 0, 0, 0x0C}},
                                     [](RadioState& s) { s.vfo_a.mode = Mode::kLsb; }},
                                 CommandCase{"SubModeUsb",
                                             {{0, 0, 0, 0x81, 0x0C}},
                                             [](RadioState& s) { s.vfo_b.mode = Mode::kUsb; }},
                                 CommandCase{"ModeCwNarrow",
                                             {{0, 0, 0, 3, 0x0C}},
                                             [](RadioState& s) {
                                               s.vfo_a.mode = Mode::kCw;
                                               // Code 3 sets the filter together with the mode.
                                               // Filter 2 is the same value that the bandwidth
                                               // command gives for 500 Hz.
                                               s.vfo_a.filter = 2;
                                             }},
                                 CommandCase{"ModeAmNarrow",
                                             {{0, 0, 0, 5, 0x0C}},
                                             [](RadioState& s) {
                                               s.vfo_a.mode = Mode::kAm;
                                               // Filter 4 belongs to AM narrow. A later change to
                                               // USB must drop it again, which the case
                                               // UsbAfterAmNarrowDropsTheAmFilter checks.
                                               s.vfo_a.filter = 4;
                                             }},
                                 CommandCase{"ModeFm",
                                             {{0, 0, 0, 6, 0x0C}},
                                             [](RadioState& s) { s.vfo_a.mode = Mode::kFm; }},
                                 CommandCase{"ModeRttyUsbKeepsBandwidth",
                                             {{0, 0, 0, 1, 0x8C}, {0, 0, 0, 9, 0x0C}},
                                             [](RadioState& s) {
                                               s.vfo_a.mode = Mode::kRtty;
                                               // 129 is 128 + 1: the high bit tells this RTTY
                                               // variant apart, and the 1 is the bandwidth chosen
                                               // by the first frame, which the mode change must
                                               // keep.
                                               s.vfo_a.filter = 129;
                                             }},
                                 CommandCase{"ModePktFmOnSub",
                                             {{0, 0, 0, 139, 0x0C}},
                                             [](RadioState& s) {
                                               s.vfo_b.mode = Mode::kPkt;
                                               // Byte 4 of 139 is 128 for the sub VFO plus mode
                                               // code 11. In the filter byte 128 has another
                                               // meaning: it marks the packet variant, here with
                                               // bandwidth 0.
                                               s.vfo_b.filter = 128;
                                             }},
                                 CommandCase{"UsbAfterAmNarrowDropsTheAmFilter",
                                             {{0, 0, 0, 5, 0x0C}, {0, 0, 0, 1, 0x0C}},
                                             [](RadioState&) {}},
                                 CommandCase{"ModeCode7IsNotAMode",
                                             {{0, 0, 0, 7, 0x0C}},
                                             [](RadioState&) {}},
                                 CommandCase{"Transmit",
                                             {{0, 0, 0, 1, 0x0F}},
                                             [](RadioState& s) { s.transmit = true; }},
                                 CommandCase{"TunerStart",
                                             {{0, 0, 0, 0, 0x82}},
                                             [](RadioState& s) { s.tune_until_s = kNow + 8; }},
                                 CommandCase{"DualOn",
                                             {{0, 0, 0, 1, 0x83}},
                                             [](RadioState& s) { s.dual = true; }},
                                 CommandCase{"RepeaterPlus",
                                             {{0, 0, 0, 6, 0x0C}, {0, 0, 0, 2, 0x84}},
                                             [](RadioState& s) {
                                               s.vfo_a.mode = Mode::kFm;
                                               // Byte 4 of 2 is the plus shift and 1 the minus
                                               // shift, as the sub VFO case below shows with 0x81.
                                               s.vfo_a.shift = RepeaterShift::kPlus;
                                             }},
                                 CommandCase{
                                     "SubRepeaterMinus",
                                     {{0, 0, 0, 0x81, 0x84}},
                                     [](RadioState& s) { s.vfo_b.shift = RepeaterShift::kMinus; }},
                                 CommandCase{"CopyAToB",
                                             {{0, 0, 0, 0, 0x85}},
                                             [](RadioState& s) { s.vfo_b = s.vfo_a; }},
                                 CommandCase{"Bandwidth2_0kHz",
                                             {{0, 0, 0, 1, 0x8C}},
                                             [](RadioState& s) { s.vfo_a.filter = 1; }},
                                 CommandCase{"SubBandwidth500Hz",
                                             {{0, 0, 0, 0x82, 0x8C}},
                                             [](RadioState& s) { s.vfo_b.filter = 2; }},
                                 CommandCase{"SkipChannel5",
                                             {{0, 0, 1, 5, 0x8D}},
                                             [](RadioState& s) { s.memories[4][14] = kSkipMark; }},
                                 CommandCase{"ScanChannel9AgainAfterSkip",
                                             {{0, 0, 0, 9, 0x8D}},
                                             [](RadioState& s) { s.memories[8][14] = 0; }},
                                 CommandCase{"FineStepUp1kHz", Repeat({0, 0, 0, 0, 0x8E}, 100),
                                             [](RadioState& s) { s.vfo_a.freq_10hz += 100; }},
                                 CommandCase{"FineStepDown",
                                             {{0, 0, 0, 1, 0x8E}},
                                             [](RadioState& s) { s.vfo_a.freq_10hz -= 1; }},
                                 CommandCase{"TuningARecalledChannelIsMemoryTune",
                                             {{0, 0, 0, 1, 0x02}, {0, 0, 0, 0, 0x8E}},
                                             [](RadioState& s) {
                                               // Turning the dial after a recall changes the
                                               // working copy only: the stored channel and VFO A
                                               // must both stay as they were. current_channel is
                                               // not listed because the start state already has it
                                               // at 0.
                                               s.dial_mode = DialMode::kMemoryTune;
                                               s.memory_tune = kMemory1;
                                               // One fine step is one 10 Hz unit.
                                               s.memory_tune.freq_10hz += 1;
                                             }},
                                 CommandCase{"TypedFrequencyReturnsToVfo",
                                             {{0, 0, 0, 1, 0x02}, {0x00, 0x50, 0x42, 0x01, 0x0A}},
                                             [](RadioState& s) {
                                               // The recalled copy stays in memory_tune although
                                               // the dial has left it. dial_mode is not listed
                                               // because the typed frequency must bring it back to
                                               // its start value.
                                               s.memory_tune = kMemory1;
                                               s.vfo_a.freq_10hz = 1425000;
                                             }},
                                 CommandCase{"IgnoredCommands",
                                             {{0, 0, 0, 0, 0xE8},
                                              {0, 0, 0, 12, 0xF8},
                                              {0, 0, 0, 1, 0x81},
                                              {0, 0, 0, 0, 0x81},
                                              {0, 0, 0, 0, 0x0E},
                                              {1, 2, 3, 4, 0x77}},
                                             [](RadioState&) {}}),
                         [](const testing::TestParamInfo<CommandCase>& info) {
                           // GoogleTest uses this in place of a running number, so a single case
                           // can be picked by name with a filter.
                           return info.param.name;
                         });

// Opcode 0x10 picks its report by byte 4: 1 gives the current channel as one byte counted from 0,
// so recalling channel 5 is reported as 4. 2 gives the main record, 3 the main record followed by
// the sub record, and 4 a memory record.
TEST(RadioModelReplies, StatusRequestsAnswerWithTheirLengths) {
  RadioModel model(1);
  EXPECT_EQ(Send(model, {{0, 0, 0, 5, 0x02}, {0, 0, 0, 1, 0x10}}), Bytes{4});
  // A typed frequency takes the dial out of the memory mode left by the recall above, so the next
  // request is compared with VFO A.
  Send(model, {{0x00, 0x50, 0x42, 0x01, 0x0A}});
  EXPECT_EQ(Send(model, {{0, 0, 0, 2, 0x10}}), Record(model.state().vfo_a));
  Bytes both = Record(model.state().vfo_a);
  const Bytes sub = Record(model.state().vfo_b);
  // Main comes first and sub second, 32 bytes in all.
  both.insert(both.end(), sub.begin(), sub.end());
  EXPECT_EQ(Send(model, {{0, 0, 0, 3, 0x10}}), both);
  EXPECT_EQ(Send(model, {{0, 0, 0, 0, 0xFA}}).size(), 5u);
  EXPECT_EQ(Send(model, {{0, 0, 0, 0, 0xF7}}).size(), 5u);
  // Byte 4 of 9 names no report, and the model must stay silent instead of sending a filler.
  EXPECT_TRUE(Send(model, {{0, 0, 0, 9, 0x10}}).empty());
}

// The table of what the radio answers is what the model does, for every opcode and byte 4.
TEST(RadioModelReplies, EveryFrameIsAnsweredAsTheTableSays) {
  // A single model takes all 65,536 frames, so it passes through many states on the way,
  // transmitting among them. The length of an answer may therefore depend on the frame alone and
  // never on what came before it.
  RadioModel model(1);
  // The counters are int because a uint8_t would wrap from 255 to 0 and the loops would never end.
  for (int op = 0; op <= 255; ++op) {
    for (int b4 = 0; b4 <= 255; ++b4) {
      // Byte 1 is 7, an existing channel, for the request that reads its channel from there.
      const Frame frame{7, 0, 0, static_cast<uint8_t>(b4), static_cast<uint8_t>(op)};
      // ASSERT stops at the first mismatch; one wrong opcode could otherwise report up to 256
      // failures.
      ASSERT_EQ(model.HandleFrame(frame, 0).size(), AnswerBytes(frame))
          << "opcode " << op << ", byte 4 " << b4;
    }
  }
}

TEST(RadioModelReplies, MemoryRecordOf14_250_00Usb) {
  RadioModel model(1);
  // Inside a record the frequency is a 24-bit binary number with the high byte first, unlike the
  // BCD of the commands: 21 * 65536 + 190 * 256 + 104 = 1425000. The 1 in the eighth byte is USB.
  const Bytes expected = {0, 21, 190, 104, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  // For a memory record the channel goes in byte 1, because byte 4 already holds the kind of
  // report.
  EXPECT_EQ(Send(model, {{1, 0, 0, 4, 0x10}}), expected);
  // Stored from the main VFO, the same frequency and mode give the same record.
  Send(model, {{0x00, 0x50, 0x42, 0x01, 0x0A}, {0, 0, 0, 1, 0x0C}, {0, 0, 0, 12, 0x03}});
  EXPECT_EQ(Send(model, {{12, 0, 0, 4, 0x10}}), expected);
  // An empty channel, and channels that do not exist, answer with a full empty record.
  for (const uint8_t channel : {40, 0, 100}) {
    const Bytes empty = Send(model, {{channel, 0, 0, 4, 0x10}});
    // Guards the index on the next line. int{channel} makes a failure print a number, where a
    // uint8_t would print as a character.
    ASSERT_EQ(empty.size(), 16u) << int{channel};
    EXPECT_GT(empty[0], 128) << int{channel};
  }
  Send(model, {{0, 0, 1, 12, 0x8D}});
  // The skip mark sits in the fifteenth byte of the stored record, so it is read back with the
  // channel and needs no request of its own.
  EXPECT_EQ(Send(model, {{12, 0, 0, 4, 0x10}})[14], kSkipMark);
}

// Checks both directions: the bytes made from a VfoState, and the VfoState read back from those
// bytes.
TEST(RadioModelReplies, RecordLayoutOfClarifierShiftAndOffset) {
  struct Case {
    VfoState vfo;
    // Counted from 1: the flags, the clarifier offset as two bytes, the mode and the filter.
    Bytes bytes_5_to_9;
  };
  // In the flag byte 1 is the transmit clarifier, 2 the receive clarifier, 4 the plus shift and 8
  // the minus shift, so receive with plus gives 6 and transmit with minus gives 9. Offsets are
  // 16-bit two's complement with the high byte first: -100 is 65536 - 100 = 65436, or 0xFF9C.
  // Fields left out keep their defaults, which is why rows without a mode expect 1, USB.
  const Case cases[] = {
      {{.freq_10hz = 1419576, .rx_clarifier = true, .clarifier_offset_10hz = -100},
       {2, 0xFF, 0x9C, 1, 0}},
      {{.tx_clarifier = true, .clarifier_offset_10hz = 999}, {1, 0x03, 0xE7, 1, 0}},
      {{.rx_clarifier = true, .tx_clarifier = true}, {3, 0, 0, 1, 0}},
      {{.mode = Mode::kFm, .rx_clarifier = true, .shift = RepeaterShift::kPlus}, {6, 0, 0, 4, 0}},
      {{.mode = Mode::kFm, .tx_clarifier = true, .shift = RepeaterShift::kMinus}, {9, 0, 0, 4, 0}},
      {{.mode = Mode::kRtty, .filter = 131}, {0, 0, 0, 5, 131}},
      {{.clarifier_offset_10hz = -999}, {0, 0xFC, 0x19, 1, 0}},
  };
  for (const Case& c : cases) {
    const DataRecord record = RecordFromVfo(c.vfo);
    // Index 4 is byte 5; the end of the range, index 9, is not included.
    EXPECT_EQ(Bytes(record.begin() + 4, record.begin() + 9), c.bytes_5_to_9);
    EXPECT_EQ(VfoFromRecord(record), c.vfo) << "the record reads back";
  }
  const DataRecord record = RecordFromVfo(cases[0].vfo);
  // 0x15A938 is 1419576, the frequency of the first case. The extra parentheses keep the macro
  // from splitting the braced list at its commas.
  EXPECT_EQ(Bytes(record.begin() + 1, record.begin() + 4), (Bytes{0x15, 0xA9, 0x38}));
}

// Flag bytes 1 to 3 for a state reached through commands.
struct FlagsCase {
  std::string name;
  std::vector<Frame> frames;
  // Only the status request is sent this much later; the frames themselves all arrive at kNow.
  double at_s;  // seconds after the frames
  uint8_t flag1;
  uint8_t flag2;
  uint8_t flag3;
};

// Names the case, not its bytes, in test listings.
void PrintTo(const FlagsCase& c, std::ostream* os) { *os << c.name; }

// Like CommandTest it holds nothing, as each case starts from a new model.
class FlagsTest : public testing::TestWithParam<FlagsCase> {};

// Looks at the state from outside, through the status reply, where CommandTest compares the fields
// themselves.
TEST_P(FlagsTest, FlagBytesMatchTheStatusTables) {
  const FlagsCase& c = GetParam();
  RadioModel model(1);
  for (const Frame& frame : c.frames) model.HandleFrame(frame, kNow);
  // The later time is what lets the tuning flag run out. Tuning lasts 8 seconds with the end
  // excluded: at 7.9 the flag is still set, at 8 it is gone.
  const Bytes reply = Send(model, {{0, 0, 0, 0, 0xFA}}, kNow + c.at_s);
  // The last two bytes are the identity of a model on which SetIdentity has not been called.
  EXPECT_EQ(reply, (Bytes{c.flag1, c.flag2, c.flag3, 0x10, 0x00}));
}

// The flag values are sums of bits. In the first byte 1 is split, 2 dual, 4 tuning and 128
// transmitting, and 8 is set in each row; tuning also sets the transmit bit, so it reads 128 + 8 +
// 4 = 140. In the second, 32 is VFO, 64 memory, 16 memory tune, 8 the main lock and 128 a
// frequency outside the amateur bands, so a locked memory out of band reads 200. In the third, 128
// is the sub lock. The last two cases fix the band edge: 14.350.00 is inside, 14.350.10 is not.
INSTANTIATE_TEST_SUITE_P(
    States, FlagsTest,
    testing::Values(
        FlagsCase{"Idle", {}, 0, 8, 32, 0}, FlagsCase{"Dual", {{0, 0, 0, 1, 0x83}}, 0, 10, 32, 0},
        FlagsCase{"Split", {{0, 0, 0, 1, 0x01}}, 0, 9, 32, 0},
        FlagsCase{"DualSplit", {{0, 0, 0, 1, 0x83}, {0, 0, 0, 1, 0x01}}, 0, 11, 32, 0},
        FlagsCase{"Transmitting", {{0, 0, 0, 1, 0x0F}}, 0, 136, 32, 0},
        FlagsCase{"DualWhileTransmitting", {{0, 0, 0, 1, 0x83}, {0, 0, 0, 1, 0x0F}}, 0, 138, 32, 0},
        FlagsCase{"Tuning", {{0, 0, 0, 0, 0x82}}, 1, 140, 32, 0},
        FlagsCase{"SplitWhileTuning", {{0, 0, 0, 1, 0x01}, {0, 0, 0, 0, 0x82}}, 7.9, 141, 32, 0},
        FlagsCase{"DualWhileTuning", {{0, 0, 0, 1, 0x83}, {0, 0, 0, 0, 0x82}}, 2, 142, 32, 0},
        FlagsCase{"DualSplitWhileTuning",
                  {{0, 0, 0, 1, 0x83}, {0, 0, 0, 1, 0x01}, {0, 0, 0, 0, 0x82}},
                  0,
                  143,
                  32,
                  0},
        FlagsCase{"TuneFlagGoesAfterAFewSeconds", {{0, 0, 0, 0, 0x82}}, 8, 8, 32, 0},
        FlagsCase{"MainLockInVfo", {{0, 0, 0, 1, 0x04}}, 0, 8, 40, 0},
        FlagsCase{"SubLock", {{0, 0, 0, 0x81, 0x04}}, 0, 8, 32, 128},
        FlagsCase{"Memory", {{0, 0, 0, 1, 0x02}}, 0, 8, 64, 0},
        FlagsCase{"MemoryLocked", {{0, 0, 0, 1, 0x02}, {0, 0, 0, 1, 0x04}}, 0, 8, 72, 0},
        FlagsCase{"MemoryTune", {{0, 0, 0, 1, 0x02}, {0, 0, 0, 0, 0x07}}, 0, 8, 16, 0},
        FlagsCase{"MemoryTuneLocked",
                  {{0, 0, 0, 1, 0x02}, {0, 0, 0, 0, 0x07}, {0, 0, 0, 1, 0x04}},
                  0,
                  8,
                  24,
                  0},
        FlagsCase{"GeneralCoverage", {{0, 0, 0, 0x01, 0x0A}}, 0, 8, 160, 0},
        FlagsCase{
            "GeneralCoverageMemoryLocked", {{0, 0, 0, 4, 0x02}, {0, 0, 0, 1, 0x04}}, 0, 8, 200, 0},
        FlagsCase{"BandEdgeIsStillAmateur", {{0x00, 0x50, 0x43, 0x01, 0x0A}}, 0, 8, 32, 0},
        FlagsCase{"JustAboveTheBandIsGeneral", {{0x10, 0x50, 0x43, 0x01, 0x0A}}, 0, 8, 160, 0}),
    [](const testing::TestParamInfo<FlagsCase>& info) { return info.param.name; });

TEST(RadioModelReplies, KeypadEntryGivesTheKbValues) {
  struct Case {
    std::vector<Frame> frames;
    uint8_t flag1;
  };
  // Keypad entry adds 32 to the first flag byte: 8 + 32 = 40, then 1 more for split and 2 more for
  // dual.
  const Case cases[] = {
      {{}, 40},
      {{{0, 0, 0, 1, 0x01}}, 41},
      {{{0, 0, 0, 1, 0x83}}, 42},
      {{{0, 0, 0, 1, 0x01}, {0, 0, 0, 1, 0x83}}, 43},
  };
  for (const Case& c : cases) {
    RadioState state = StartState();
    // Put in through the initial state, not by a frame. The commands that follow must leave it
    // set.
    state.keypad_entry = true;
    RadioModel model(1, state);
    for (const Frame& frame : c.frames) model.HandleFrame(frame, kNow);
    EXPECT_EQ(Send(model, {{0, 0, 0, 0, 0xFA}})[0], c.flag1);
  }
}

TEST(RadioModelReplies, IdentityBytesCanBeChanged) {
  RadioModel model(1);
  // The first value equals the default, so only the second one shows that the call took effect.
  model.SetIdentity(0x10, 0x01);
  const Bytes reply = Send(model, {{0, 0, 0, 0, 0xFA}});
  EXPECT_EQ(reply[3], 0x10);
  EXPECT_EQ(reply[4], 0x01);
}

// Every poll is made at 3.0 seconds, so fading and keying are the same each time and the readings
// differ only through frequency, mode and transmit state. The frames in between go out at kNow,
// which is later, so the model has to accept times that do not rise.
TEST(RadioModelReplies, MeterReadsSignalWhileReceivingAndPowerWhileTransmitting) {
  RadioModel model(1);
  // VFO A starts on a strong station; a quiet spot between the broadcast bands is near the floor.
  const Bytes strong = Send(model, {{0, 0, 0, 0, 0xF7}}, 3.0);
  EXPECT_EQ(strong.size(), 5u);
  // The reading is repeated in the third byte of the reply.
  EXPECT_EQ(strong[0], strong[2]);
  Send(model, {{0x00, 0x00, 0x45, 0x01, 0x0A}});  // 14.500.00
  const Bytes quiet = Send(model, {{0, 0, 0, 0, 0xF7}}, 3.0);
  EXPECT_LT(quiet[0], 22) << "within S3";
  // From here the same 0xF7 request reports output power instead of signal strength.
  Send(model, {{0, 0, 0, 1, 0x0F}});
  const uint8_t power = Send(model, {{0, 0, 0, 0, 0xF7}}, 3.0)[0];
  EXPECT_GE(power, 112) << "about 100 W on the power scale";
  EXPECT_LE(power, 134);
  // Mode code 4 is AM, sent while the transmitter is still on; the next poll must already show the
  // lower power.
  Send(model, {{0, 0, 0, 4, 0x0C}});
  const uint8_t am_power = Send(model, {{0, 0, 0, 0, 0xF7}}, 3.0)[0];
  // The same limits that the power scale test uses for 25 W.
  EXPECT_GE(am_power, 44) << "about 25 W in AM";
  EXPECT_LE(am_power, 56);
}

}  // namespace
}  // namespace pelmo::sim
