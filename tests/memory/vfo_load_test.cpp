/*
 * Checks the frames that LoadRecordFrames builds to copy a stored channel record into the main or
 * the sub VFO. Each test makes a record with Record, takes one of the two returned lists,
 * before_pause or after_pause, and compares frames as text. The order within the lists matters:
 * several tests cut frames off the ends by position to reach the ones they are about, so a new or
 * moved frame upsets them too.
 */
#include "memory/vfo_load.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmo {
namespace {

std::string Texts(const std::vector<Frame>& frames) {
  std::string out;
  for (const Frame& frame : frames) out += (out.empty() ? "" : " | ") + FrameText(frame);
  return out;
}

MemoryChannelRecord Record(uint8_t mode, uint8_t filter, uint8_t switches = 0, uint8_t off_hi = 0,
                           uint8_t off_lo = 0) {
  // Bytes 1 to 3 are the frequency in units of 10 Hz, high byte first: 21 * 65536 + 190 * 256 +
  // 104 = 1'425'000, or 14.250.00 MHz. It is sent as 00 50 42 01, two decimal digits to a byte,
  // lowest pair first.
  MemoryChannelRecord record{0, 21, 190, 104, switches, off_hi, off_lo, mode, filter};
  return record;
}

TEST(VfoLoadTest, MainFormOfTwentyMetresUsb) {
  const VfoLoadFrames frames = LoadRecordFrames(Record(1, 0), Vfo::kMain);
  EXPECT_EQ(Texts(frames.before_pause),
            "00 50 42 01 0A | 00 00 00 01 0C | 00 00 00 00 8C | 00 00 00 FF 09");
  // The clarifier clear is repeated first. A zero offset is still sent as the last frame and reads
  // just like the clear.
  EXPECT_EQ(Texts(frames.after_pause),
            "00 00 00 FF 09 | 00 00 00 00 09 | 00 00 00 80 09 | 00 00 00 00 09 | "
            "00 00 00 80 09 | 00 00 00 00 84 | 00 00 00 FF 09");
}

// The offset of 250 is there to show that it is left out. The sub marker is 0x80: mode 1 goes out
// as 81, filter 2 as 82, and opcode 09 becomes 89.
TEST(VfoLoadTest, SubFormAddsTheSubMarkersAndSendsNoOffset) {
  const VfoLoadFrames frames = LoadRecordFrames(Record(1, 2, 5, 0, 250), Vfo::kSub);
  EXPECT_EQ(Texts(frames.before_pause),
            "00 50 42 01 8A | 00 00 00 81 0C | 00 00 00 82 8C | 00 00 00 FF 89 | "
            "00 00 00 00 89 | 00 00 00 80 89 | 00 00 00 00 89 | 00 00 00 81 89 | 00 00 00 82 84");
  EXPECT_TRUE(frames.after_pause.empty());
}

TEST(VfoLoadTest, ModeTable) {
  struct Case {
    uint8_t mode;
    uint8_t filter;
    const char* sent;  // the frames between the frequency and the clarifier clear
  };
  const std::vector<Case> cases = {
      {0, 3, "00 00 00 00 0C | 00 00 00 03 8C"},
      // A filter byte of 129 is the 2.0 kHz filter with the variant bit: the main VFO's filter
      // must be set, not the sub VFO's.
      {1, 129, "00 00 00 01 0C | 00 00 00 01 8C"},
      // CW: wide or narrow as the filter says, then the filter itself (2.0 kHz and 250 Hz are
      // neither mode code's own).
      {2, 0, "00 00 00 02 0C | 00 00 00 00 8C"},
      {2, 1, "00 00 00 02 0C | 00 00 00 01 8C"},
      {2, 2, "00 00 00 03 0C | 00 00 00 02 8C"},
      {2, 3, "00 00 00 03 0C | 00 00 00 03 8C"},
      {2, 130, "00 00 00 03 0C | 00 00 00 02 8C"},
      {2, 4, "00 00 00 02 0C | 00 00 00 04 8C"},
      {3, 0, "00 00 00 04 0C"},
      {3, 4, "00 00 00 05 0C"},
      {3, 1, ""},
      {4, 0, "00 00 00 06 0C"},
      // RTTY and PKT keep their own filter, without the variant mark.
      {5, 0, "00 00 00 08 0C | 00 00 00 00 8C"},
      {5, 128, "00 00 00 09 0C | 00 00 00 00 8C"},
      {5, 3, "00 00 00 08 0C | 00 00 00 03 8C"},
      {5, 130, "00 00 00 09 0C | 00 00 00 02 8C"},
      {5, 127, ""},
      {6, 1, "00 00 00 0A 0C | 00 00 00 01 8C"},
      {6, 128, "00 00 00 0B 0C | 00 00 00 00 8C"},
      {6, 200, "00 00 00 0B 0C | 00 00 00 48 8C"},
      {7, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<Frame> frames = LoadRecordFrames(Record(c.mode, c.filter), Vfo::kMain).before_pause;
    // Without the frequency in front and the clarifier clear behind, nothing is left when the
    // record gives no mode or filter frame, as with mode 3 and filter 1.
    frames.erase(frames.begin());
    frames.pop_back();
    // The bytes are widened to int because a uint8_t would be printed as a character.
    EXPECT_EQ(Texts(frames), c.sent) << "mode " << int{c.mode} << " filter " << int{c.filter};
  }
  // The variant bit gives way to the sub marker here: 131 is 128 + 3, and 3 goes out as 83.
  std::vector<Frame> sub = LoadRecordFrames(Record(0, 131), Vfo::kSub).before_pause;
  EXPECT_EQ(FrameText(sub[2]), "00 00 00 83 8C");
  sub = LoadRecordFrames(Record(2, 2), Vfo::kSub).before_pause;
  EXPECT_EQ(FrameText(sub[1]) + " | " + FrameText(sub[2]), "00 00 00 83 0C | 00 00 00 82 8C");
  sub = LoadRecordFrames(Record(5, 129), Vfo::kSub).before_pause;
  EXPECT_EQ(FrameText(sub[1]) + " | " + FrameText(sub[2]), "00 00 00 89 0C | 00 00 00 81 8C");
}

TEST(VfoLoadTest, SwitchesGiveClarifierAndRepeaterCommands) {
  struct Case {
    uint8_t switches;
    const char* sent;  // after the clear and its repetition, without the offset
  };
  // In these cases the low two bits pick the clarifier pair and the next two the repeater frame: 5
  // is 1 + 4 * 1, giving 00, 81 and repeater 02. With 15 the upper pair is 3, which sends no
  // repeater frame.
  const std::vector<Case> cases = {
      {0, "00 00 00 00 09 | 00 00 00 80 09 | 00 00 00 00 84"},
      {5, "00 00 00 00 09 | 00 00 00 81 09 | 00 00 00 02 84"},
      {10, "00 00 00 80 09 | 00 00 00 01 09 | 00 00 00 01 84"},
      {15, "00 00 00 01 09 | 00 00 00 81 09"},
      {16, ""},
  };
  for (const Case& c : cases) {
    std::vector<Frame> frames = LoadRecordFrames(Record(2, 0, c.switches), Vfo::kMain).after_pause;
    // Three frames go from the front and the zero offset from the back, so even byte 16 must yield
    // at least four frames.
    frames.erase(frames.begin(), frames.begin() + 3);
    frames.pop_back();
    EXPECT_EQ(Texts(frames), c.sent) << "byte 5 = " << int{c.switches};
  }
}

TEST(VfoLoadTest, OffsetDirectionFollowsEachRecordsSign) {
  struct Case {
    uint8_t high;
    uint8_t low;
    const char* offset_frame;
  };
  // The two bytes are a signed 16-bit number: 255, 6 is 65286 - 65536 = -250. Its four digits go
  // out low pair first, then FF for minus or 00 for plus.
  const std::vector<Case> cases = {
      {255, 6, "50 02 FF FF 09"},      // -250
      {0, 250, "50 02 00 FF 09"},      // +250
      {0xEC, 0x78, "00 50 FF FF 09"},  // -5000: the thousands digit in byte 2
  };
  for (const Case& c : cases) {
    const auto frames = LoadRecordFrames(Record(2, 0, 0, c.high, c.low), Vfo::kMain).after_pause;
    EXPECT_EQ(FrameText(frames.back()), c.offset_frame);
  }
  // -25536 fits no four digits: no offset command at all.
  const auto frames = LoadRecordFrames(Record(2, 0, 0, 0x9C, 0x40), Vfo::kMain).after_pause;
  EXPECT_EQ(FrameText(frames.back()), "00 00 00 00 84");
}

TEST(VfoLoadTest, FrequenciesOf100MHzAndMoreUseTheHighNibble) {
  // 167'772.15 kHz, the largest three bytes can hold.
  MemoryChannelRecord record = Record(2, 0);
  // 16'777'215 units of 10 Hz give the digit pairs 16 77 72 15, sent in reverse.
  record[1] = record[2] = record[3] = 255;
  EXPECT_EQ(FrameText(LoadRecordFrames(record, Vfo::kMain).before_pause[0]), "15 72 77 16 0A");
}

}  // namespace
}  // namespace pelmo
