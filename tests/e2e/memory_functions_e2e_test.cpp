// The memory functions on the built-in simulated radio (paced at 4800 baud), driven in a terminal
// as a user would: the radio's channels saved to a file, one cleared and programmed back from
// it, and a file's channels tuned one after another on the sub VFO.
//
// The simulated radio starts with data in channels 1 to 9 and 12 (channel 1 14.250.00 USB,
// channel 3 3.750.00 LSB, channel 9 the 10 m repeater 29.600.00 FM marked SKIP), the others
// empty, and VFO A on 14.195.00 USB.

#include <string>
#include <vector>

#include "tests/e2e/memory_e2e_support.h"

namespace pelmo::e2e {
namespace {

class MemoryFunctionsOnSim : public SimMainScreenTest {
 protected:
  void QuitFromTheMemoryMenu() {
    ASSERT_TRUE(user_.QuitFromTheMemoryMenu());
    EXPECT_EQ(run_.ExitCode(kMemoryScreenTimeoutS), 0);
  }

  MemoryUser user_{run_.tmux};
};

TEST_F(MemoryFunctionsOnSim, SavedChannelsComeBackWhenProgrammedFromTheFile) {
  // As the error handler leaves it after the first listing that found no memory file.
  run_.station.Write("DUMMY.MEM", "");
  ASSERT_TRUE(user_.OpenMemoryMenu());
  // Channel 99 gets the main VFO first: programming shows DONE only when the file's last
  // channel holds data.
  ASSERT_TRUE(user_.Keys({"w"}, {15, 24, "Write Main VFO to Radio Memory CH#"}));
  ASSERT_TRUE(user_.Keys({"9", "9"}, {19, 55, "99"}));
  ASSERT_TRUE(user_.Keys({"Enter"}, kMemoryMenuSave));

  ASSERT_TRUE(user_.ChooseFile("s", "story"));
  EXPECT_TRUE(user_.UntilShown(kTransferWait)) << "no WAIT while the channels are read";
  EXPECT_TRUE(user_.UntilShown(kTransferDone)) << "no DONE after the save";
  ASSERT_TRUE(user_.UntilMenu());

  const std::optional<std::string> saved = run_.station.Read("STORY.MEM");
  ASSERT_TRUE(saved) << "no STORY.MEM";
  const std::optional<std::vector<std::string>> lines = CrLfLines(*saved);
  ASSERT_TRUE(lines) << "lines not ended by CR LF: " << ::testing::PrintToString(*saved);
  ASSERT_EQ(lines->size(), 99u);
  for (size_t i = 0; i < lines->size(); ++i) {
    const std::optional<std::vector<int>> numbers = LineNumbers((*lines)[i]);
    ASSERT_TRUE(numbers && numbers->size() == 17u) << "line " << i + 1 << ": " << (*lines)[i];
    EXPECT_EQ(numbers->front(), static_cast<int>(i) + 1) << (*lines)[i];
  }
  EXPECT_EQ((*lines)[0], "1,0,21,190,104,0,0,0,1,0,0,0,0,0,0,0,0");
  EXPECT_EQ((*lines)[2], "3,0,5,184,216,0,0,0,0,0,0,0,0,0,0,0,0");
  EXPECT_EQ((*lines)[8], "9,0,45,42,128,0,0,0,4,0,0,0,0,0,0,1,0");
  EXPECT_EQ((*lines)[9], "10,255,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  EXPECT_EQ((*lines)[98], "99,0,21,168,236,0,0,0,1,0,0,0,0,0,0,0,0");

  // Channel 3 cleared from its view.
  ASSERT_TRUE(user_.ViewChannel("03"));
  ASSERT_TRUE(user_.UntilShown(ViewHeader(3, false)));
  EXPECT_EQ(user_.Text(15, 15, 9), " 3.750.00");
  EXPECT_EQ(user_.Text(15, 33, 13), "LSB   2.4 Khz");
  ASSERT_TRUE(user_.Keys({"c"}, ViewHeader(3, true)));
  EXPECT_EQ(user_.Text(15, 14, 10), std::string(10, ' '));
  EXPECT_EQ(user_.Text(15, 33, 14), std::string(14, ' '));
  ASSERT_TRUE(user_.Keys({"Escape"}, kMemoryMenuSave));

  ASSERT_TRUE(user_.ChooseFile("p", "story"));
  EXPECT_TRUE(user_.UntilShown(kTransferDone)) << "no DONE after the programming";
  ASSERT_TRUE(user_.UntilMenu());
  EXPECT_EQ(run_.station.Read("STORY.MEM"), saved) << "programming changed the file";

  ASSERT_TRUE(user_.ViewChannel("03"));
  ASSERT_TRUE(user_.UntilShown(ViewHeader(3, false))) << "channel 3 is still empty";
  EXPECT_EQ(user_.Text(15, 15, 9), " 3.750.00");
  EXPECT_EQ(user_.Text(15, 33, 13), "LSB   2.4 Khz");
  EXPECT_EQ(user_.Text(17, 40, 4), "SCAN");
  ASSERT_TRUE(user_.Keys({"Escape"}, kMemoryMenuSave));
  QuitFromTheMemoryMenu();
}

// Channels 2 and 4 hold data, the others are empty and take no dwell.
const std::vector<std::string> kTwoChannels = {
    "2,0,32,128,80,0,0,0,1,0,0,0,0,0,0,0,0",  // 21.300.00 USB
    "4,0,5,145,200,0,0,0,0,0,0,0,0,0,0,0,0",  // 3.650.00 LSB
};

// The sub VFO's line of the main screen, and the channel being dwelt on in the lower area.
bool SubShows(const std::vector<std::string>& s, const std::string& freq, const std::string& mode,
              int channel) {
  return TextAt(s, 9, 15, 9) == freq && TextAt(s, 9, 33, 5) == mode &&
         TextAt(s, 19, 49, 5) == " " + std::to_string(channel) + "   ";
}

TEST_F(MemoryFunctionsOnSim, AFileScanTunesTheSubVfoToEachChannelWithData) {
  run_.station.Write("SUB.MEM", CrLfText(ChannelLines(kTwoChannels)));
  ASSERT_TRUE(user_.OpenMemoryMenu());
  ASSERT_TRUE(user_.ChooseFile("b", "sub"));
  ASSERT_TRUE(user_.UntilShown({19, 28, "Sub = Mem File Chan # "}));
  EXPECT_TRUE(user_.UntilShown({17, 19, "Scanning From File SUB.MEM To VFO B (SUB)"}));
  EXPECT_TRUE(user_.UntilShown({23, 16, "Press Space to Pause or ESC to Return to Mem Menu"}));

  ASSERT_TRUE(user_.Until([](const auto& s) { return SubShows(s, "21.300.00", "USB  ", 2); }))
      << "row 9: " << user_.Text(9, 1, 80) << "\nrow 19: " << user_.Text(19, 1, 80);
  // The dwell is 8 seconds: half of it later the sub VFO is still on channel 2.
  EXPECT_FALSE(user_.Until([](const auto& s) { return !SubShows(s, "21.300.00", "USB  ", 2); }, 4))
      << "the dwell on channel 2 ended early";
  EXPECT_TRUE(user_.Until([](const auto& s) { return SubShows(s, " 3.650.00", "LSB  ", 4); }))
      << "row 9: " << user_.Text(9, 1, 80) << "\nrow 19: " << user_.Text(19, 1, 80);

  ASSERT_TRUE(user_.Keys({"Space"}, {23, 16, "Press Space to Cont. or ESC to Return to Mem Menu"}));
  ASSERT_TRUE(user_.Keys({"Escape"}, kMemoryMenuSave));
  // The sub VFO keeps the last channel tuned.
  EXPECT_EQ(user_.Text(9, 15, 9), " 3.650.00");
  QuitFromTheMemoryMenu();
}

}  // namespace
}  // namespace pelmo::e2e
