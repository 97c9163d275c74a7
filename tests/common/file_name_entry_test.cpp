/*
 * Checks which keys a file name takes, and that entering a name polls the radio between keys, with
 * the readings landing in the poll state the caller hands over.
 */
#include "common/file_name_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

TEST(FileNameCharacter, TakesLettersDigitsUnderscoreAndHyphenOnly) {
  std::string taken;
  for (int key = 1; key < 256; ++key) {
    if (const std::optional<char> ch = FileNameCharacter(static_cast<char>(key))) taken += *ch;
  }
  // In key code order, so the second alphabet comes from the lower-case keys, given back in upper
  // case.
  EXPECT_EQ(taken, "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST(EnterFileName, PollsOnceBeforeEachKeyOnTheCallersOwnState) {
  StationFixture s;
  s.OpenLinkOnBlankScreen();
  s.session.settings.meter_reset_limit = 30;
  PollState own;
  s.Type("x?\r");
  EXPECT_EQ(EnterFileName(s.session, own), "X");
  // Three keys were waiting: one meter reading before each look at the keyboard.
  EXPECT_EQ(s.radio.FramesWithOpcode(opcode::kReadMeter).size(), 3u);
  // The beep is for the ?, which is neither kept nor echoed.
  EXPECT_EQ(s.t.speaker.beeps(), 1);
  EXPECT_EQ(own.freq_text, " 14.25");
  EXPECT_EQ(s.session.poll.freq_text, "");
  EXPECT_EQ(s.t.Row(13).substr(4, 39), "Enter File Name (without extention) > X");
}

}  // namespace
}  // namespace pelmo
