/*
 * Checks the frame builders of the command set and the table behind them, against frames written
 * out as text and against the simulated radio. The builder tests compare whole five-byte frames.
 * The lookups of reply length and name are then tried on frames from the same builders and on a
 * few made by hand. The later tests hold the table to its own rules: no frame fits two rows, and
 * the simulator answers with the number of bytes the table gives. Values too large for their field
 * must throw. The tests share no state, so their order does not matter.
 */
#include "link/command_set.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/radio_model.h"

namespace pelmo {
namespace {

// The expected text has the bytes in the order they go out, so its last pair is the opcode and the
// pair before it the fourth byte.
struct FrameCase {
  const char* what;
  Frame frame;
  const char* expected;
};

TEST(CommandSetTest, FramesMatchTheRadiosTable) {
  // Frequencies count 10 Hz steps and go out as packed decimal, lowest pair first: 14.250.00 is
  // 1'425'000, padded to 01 42 50 00 and sent as 00 50 42 01. Channel numbers are plain binary
  // instead, so channel 99 is 63 hex. A clarifier offset has its digits in the first two bytes,
  // 560 giving 60 05, and its sign in the third, 00 for plus and FF for minus; the digits of a
  // negative offset are not complemented.
  const FrameCase cases[] = {
      {"14.250.00 main", SetFrequency(Vfo::kMain, 1'425'000), "00 50 42 01 0A"},
      {"14.250.00 sub", SetFrequency(Vfo::kSub, 1'425'000), "00 50 42 01 8A"},
      {"07.040.50", SetFrequency(Vfo::kMain, 704'050), "50 40 70 00 0A"},
      {"29.999.99", SetFrequency(Vfo::kMain, 2'999'999), "99 99 99 02 0A"},
      {"00.000.00", SetFrequency(Vfo::kMain, 0), "00 00 00 00 0A"},
      {"100 MHz nibble", SetFrequency(Vfo::kMain, 11'425'000), "00 50 42 11 0A"},
      {"USB on sub", SetMode(ModeCode(Mode::kUsb, Vfo::kSub)), "00 00 00 81 0C"},
      {"PKT FM on main", SetMode(ModeCode(Mode::kPktFm, Vfo::kMain)), "00 00 00 0B 0C"},
      {"500 Hz on sub", SetBandwidth(BandwidthCode(Bandwidth::k500Hz, Vfo::kSub)),
       "00 00 00 82 8C"},
      {"minus shift on sub", RepeaterOffset(RepeaterOffsetCode(RepeaterShift::kMinus, Vfo::kSub)),
       "00 00 00 81 84"},
      {"clear channel 7", ClearMemory(7), "00 00 01 07 03"},
      {"store channel 99", StoreMemory(99), "00 00 00 63 03"},
      {"recall channel 13", RecallMemory(13), "00 00 00 0D 02"},
      {"read channel 12", ChannelRecordRequest(12), "0C 00 00 04 10"},
      {"skip channel 5", MemorySkip(5, true), "00 00 01 05 8D"},
      {"scan channel 5", MemorySkip(5, false), "00 00 00 05 8D"},
      {"+5.60 kHz", ClarifierOffset(560), "60 05 00 FF 09"},
      {"-1.20 kHz", ClarifierOffset(-120), "20 01 FF FF 09"},
      {"-2.50 kHz", ClarifierOffset(-250), "50 02 FF FF 09"},
      {"thousands nibble", ClarifierOffset(-1234), "34 12 FF FF 09"},
      {"clear clarifier", ClearClarifier(), "00 00 00 FF 09"},
      {"rx clarifier on", Clarifier(kClarifierRxOn), "00 00 00 01 09"},
      {"sub tx clarifier off", SubClarifier(kClarifierTxOff), "00 00 00 80 89"},
      {"1 MHz up", Step(Direction::kUp, StepSize::k1MHz), "00 00 01 00 07"},
      {"100 kHz down", Step(Direction::kDown, StepSize::k100kHz), "00 00 00 00 08"},
      {"10 Hz up", FineStep(Direction::kUp), "00 00 00 00 8E"},
      {"10 Hz down", FineStep(Direction::kDown), "00 00 00 01 8E"},
      {"split on", Split(true), "00 00 00 01 01"},
      {"dual off", DualReceive(false), "00 00 00 00 83"},
      {"swap", SwapVfos(), "00 00 00 01 05"},
      {"copy A to B", CopyAToB(), "00 00 00 00 85"},
      {"transmit", Transmit(true), "00 00 00 01 0F"},
      {"receive", Transmit(false), "00 00 00 00 0F"},
      {"tuner", TunerStart(), "00 00 00 00 82"},
      {"channel number", StatusRequest(kStatusMemoryChannel), "00 00 00 01 10"},
      {"both VFOs", StatusRequest(kStatusBothVfos), "00 00 00 03 10"},
      {"flags", ReadFlags(), "00 00 00 00 FA"},
      {"meter", ReadMeter(), "00 00 00 00 F7"},
      {"main loop start", MainLoopStart(), "00 00 00 00 E8"},
      {"level 19", Level(19), "00 00 00 13 F8"},
      {"memory menu", MemoryFunctions(1), "00 00 00 01 81"},
  };
  // The loop goes on past a mismatch, so one run lists each row that differs.
  for (const auto& c : cases) EXPECT_EQ(FrameText(c.frame), c.expected) << c.what;
}

TEST(CommandSetTest, PairsGoOutInTheirOrder) {
  // The index is the sending order: the main VFO's frame, then the same frame with the high bit of
  // the fourth byte set for the sub VFO, 01 and then 81.
  const auto lock = DialLockPair(true);
  EXPECT_EQ(FrameText(lock[0]), "00 00 00 01 04");
  EXPECT_EQ(FrameText(lock[1]), "00 00 00 81 04");
  const auto unlock = DialLockPair(false);
  EXPECT_EQ(FrameText(unlock[0]), "00 00 00 00 04");
  EXPECT_EQ(FrameText(unlock[1]), "00 00 00 80 04");

  // A repeater shift takes two frames: a mode frame (opcode 0C) and then the offset frame (84),
  // whose fourth byte is the shift, 2 for plus and 0 for simplex.
  const auto plus = RepeaterShiftFrames(RepeaterShift::kPlus);
  EXPECT_EQ(FrameText(plus[0]), "00 00 00 06 0C");
  EXPECT_EQ(FrameText(plus[1]), "00 00 00 02 84");
  EXPECT_EQ(FrameText(RepeaterShiftFrames(RepeaterShift::kSimplex)[1]), "00 00 00 00 84");
}

TEST(CommandSetTest, SubVfoMarkerOnlyAddsTheHighBit) {
  // Every mode code the radio takes, on both VFOs; 7 does not exist.
  const Mode modes[] = {Mode::kLsb,     Mode::kUsb,      Mode::kCwWide, Mode::kCwNarrow,
                        Mode::kAmWide,  Mode::kAmNarrow, Mode::kFm,     Mode::kRttyLsb,
                        Mode::kRttyUsb, Mode::kPktLsb,   Mode::kPktFm};
  for (const Mode m : modes) {
    EXPECT_NE(ModeCode(m, Vfo::kMain), 7);
    EXPECT_EQ(ModeCode(m, Vfo::kSub), ModeCode(m, Vfo::kMain) + 128);
  }
  // A code that already has the marker keeps it unchanged. Adding 128 a second time would take
  // 0x82 to 0x102, which no longer fits one byte.
  EXPECT_EQ(SubVfoMarker(0x82, Vfo::kSub), 0x82);
}

// The length follows from the frame alone. Status requests share opcode 10, where the fourth byte
// decides: 1 gives 1 byte, 2 gives 16, 3 gives 32, and 4, a channel record, gives 16. Zero means
// that no reply is to be waited for.
TEST(CommandSetTest, ReplyLengths) {
  struct Case {
    Frame frame;
    int length;
  };
  const Case cases[] = {
      {StatusRequest(kStatusMemoryChannel), 1},
      {StatusRequest(kStatusMainVfo), 16},
      {StatusRequest(kStatusBothVfos), 32},
      {ChannelRecordRequest(12), 16},
      {ReadMeter(), 5},
      {ReadFlags(), 5},
      {SetFrequency(Vfo::kMain, 1'425'000), 0},
      {FineStep(Direction::kUp), 0},
      {MainLoopStart(), 0},
      {Level(12), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplyLength(c.frame), c.length) << FrameText(c.frame);
}

TEST(CommandSetTest, EveryCommandHasItsName) {
  struct Case {
    Frame frame;
    std::string_view name;
  };
  // Opcode 10 has rows, but none for a fourth byte of 5, so knowing the opcode is not enough to
  // find a name. A frame without a row still gets a printable text.
  const Case cases[] = {
      {StatusRequest(kStatusMainVfo), "status update: main VFO"},
      {StatusRequest(kStatusBothVfos), "status update: both VFOs"},
      {ChannelRecordRequest(99), "status update: channel record"},
      {ClarifierOffset(-120), "clarifier"},
      {ClearClarifier(), "clarifier"},
      {FineStep(Direction::kDown), "fine step"},
      {Transmit(false), "transmit"},
      {ReadFlags(), "read flags"},
      {{0, 0, 0, 5, 0x10}, "not in the command table"},
      {{0, 0, 0, 1, 0x06}, "not in the command table"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandName(c.frame), c.name) << FrameText(c.frame);
}

// No two rows of the table claim the same frames.
TEST(CommandSetTest, EachFrameHasOneRow) {
  for (size_t i = 0; i < kCatCommands.size(); ++i) {
    for (size_t j = i + 1; j < kCatCommands.size(); ++j) {
      const CatCommand& a = kCatCommands[i];
      const CatCommand& b = kCatCommands[j];
      // A row without byte4 claims its opcode whatever the fourth byte is, so it clashes with any
      // other row of that opcode. Two rows that both name a fourth byte clash only when it is the
      // same, which lets 1 and 3 stand side by side under opcode 10.
      const bool overlap = a.opcode == b.opcode && (!a.byte4 || !b.byte4 || *a.byte4 == *b.byte4);
      EXPECT_FALSE(overlap) << a.name << " and " << b.name;
    }
  }
}

// The program reads each reply by its length alone, so the simulated radio must answer every
// frame, the program's and any other, with as many bytes as the command table asks for.
TEST(CommandSetTest, TheSimulatorAnswersAsTheTableAsks) {
  // Both counters are int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  // The first three bytes stay zero, as rows are told apart by opcode and fourth byte.
  for (int op = 0; op <= 255; ++op) {
    for (int b4 = 0; b4 <= 255; ++b4) {
      const Frame frame{0, 0, 0, static_cast<uint8_t>(b4), static_cast<uint8_t>(op)};
      ASSERT_EQ(static_cast<size_t>(ReplyLength(frame)), sim::AnswerBytes(frame))
          << FrameText(frame) << " (" << CommandName(frame) << ")";
    }
  }
  // And every request the simulator answers is one of the table's.
  for (const sim::AnsweredRequest& request : sim::AnsweredRequests()) {
    // A request that names no fourth byte gets zero in its place, which a table row without byte4
    // matches as well.
    const Frame frame{0, 0, 0, request.byte4.value_or(0), request.opcode};
    EXPECT_NE(FindCatCommand(frame), nullptr) << FrameText(frame);
  }
}

TEST(CommandSetTest, ValuesThatDoNotFitAreRefused) {
  // The limits come from the width of the fields: eight decimal digits for a frequency, four for a
  // clarifier offset, and one byte for a channel or level, where 256 cut to a byte would be 0.
  EXPECT_THROW(BcdFrequency(-1), std::out_of_range);
  EXPECT_THROW(BcdFrequency(kMaxBcdFrequency10Hz + 1), std::out_of_range);
  EXPECT_EQ(FrameText(SetFrequency(Vfo::kMain, kMaxBcdFrequency10Hz)), "99 99 99 99 0A");
  EXPECT_THROW(ClarifierOffset(10'000), std::out_of_range);
  EXPECT_THROW(ClarifierOffset(-10'000), std::out_of_range);
  EXPECT_THROW(RecallMemory(256), std::out_of_range);
  EXPECT_THROW(StoreMemory(-1), std::out_of_range);
  EXPECT_THROW(Level(256), std::out_of_range);
}

}  // namespace
}  // namespace pelmo
