// The frequency scan running on the built-in simulated radio, driven in a terminal as a user
// would: a manual scan over the bottom of 20 m that stops on a strong station, and a scan from a
// file written through the scan menu.
//
// Seed 288 puts SSB stations of 77 dB at 14.075.50 and 71 dB at 14.096.70 above a quiet stretch
// of the CW segment (nothing over 16 dB from 14.030 to 14.050) and a silent 14.080 to 14.088.
// The graph draws one bar a step, 1 kHz a step from 14.000.00 at pixel 17, so a terminal cell of
// 8 pixels holds 8 kHz: column 12 holds 14.072 to 14.079, column 14 14.088 to 14.095.

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

const PlacedText kScanMenuRow = {20, 8, " S  - Scan Now                         ESC - EXIT "};
const PlacedText kSPauseLine = {25, 1,
                                "* S-Pause *  ESC=EXIT  O=S-Pause Off  P=Pause  <SP>=Cont.Scan"};
// Speech fades and pauses between overs, so a scan may pass a station in a quiet moment; looped,
// it meets one talking within a few passes of about 25 s each.
constexpr double kSPauseTimeoutS = 150;
constexpr double kScreenTimeoutS = 20;

// The characters of a captured row, one a terminal cell (the captures hold no wide characters).
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  for (size_t i = 0; i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    cells.push_back(line.substr(i, length));
    i += length;
  }
  return cells;
}

bool Filled(const std::vector<std::string>& screen, int row, int col) {
  if (row < 1 || static_cast<size_t>(row) > screen.size()) return false;
  const std::vector<std::string> cells = Cells(screen[static_cast<size_t>(row - 1)]);
  return static_cast<size_t>(col) <= cells.size() && cells[static_cast<size_t>(col - 1)] != " ";
}

// A bar of a reading over about S5 fills the cells of rows 22 and 23, under the threshold line
// of S 8 (row 21); the noise floor's bars stay within row 24.
bool BarRises(const std::vector<std::string>& screen, int col) {
  return Filled(screen, 22, col) && Filled(screen, 23, col);
}

class ScanRunOnSim : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    if (IsSkipped()) return;
    // As the error handler leaves it after the first listing that found no scan file.
    run_.station.Write("DUMMY.SCF", "");
    run_.Start({"--sim", "--sim-seed", "288"});
    ASSERT_TRUE(run_.WaitForTitle());
    run_.tmux->SendKeys({"Enter"});
    ASSERT_TRUE(Until([](const auto& s) { return Shows(s, kMainMenuQuit); })) << "no main screen";
    run_.tmux->SendKeys({"*"});
    ASSERT_TRUE(UntilMenu());
  }

  bool Until(const std::function<bool(const std::vector<std::string>&)>& done,
             double timeout_s = kScreenTimeoutS) {
    return run_.tmux->WaitFor(done, timeout_s);
  }
  bool UntilText(const std::string& text) { return run_.tmux->WaitForText(text, kScreenTimeoutS); }
  bool UntilMenu() {
    return Until([](const auto& s) { return Shows(s, kScanMenuRow); });
  }
  void Keys(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) run_.tmux->SendKeys({key});
  }
  // Keys, then the screen they lead to.
  bool Keys(const std::vector<std::string>& keys, const std::string& then_shown) {
    Keys(keys);
    return UntilText(then_shown);
  }
  void QuitFromMainLoop() {
    ASSERT_TRUE(Until([](const auto& s) { return Shows(s, kMainMenuQuit); }));
    Keys({"q", "y"});
    EXPECT_EQ(run_.ExitCode(kScreenTimeoutS), 0);
  }

  PelmoRun run_{ConfigLine("1")};
};

TEST_F(ScanRunOnSim, AManualScanDrawsBarsAtTheStationsAndStopsOnAStrongOne) {
  ASSERT_TRUE(Keys({"s"}, "Enter Start Freq in the Format ##.###.##"));
  ASSERT_TRUE(Keys({"1", "4", "Enter"}, "Enter Stop Freq in the Format ##.###.##"));
  ASSERT_TRUE(Keys({"1", "4", "1", "2", "Enter"}, "Enter Scan Incerment in Format .0##.## MHZ;"));
  ASSERT_TRUE(Keys({"0", "1", "Enter"}, "Enter SCAN MODE or ESC to Quit"));
  ASSERT_TRUE(Keys({"2"}, "Loop the Scan ( Y or N )"));
  ASSERT_TRUE(Keys({"y"}, "Wait when at end of S-Graph ( Y or N )"));
  ASSERT_TRUE(Keys({"n"}, "Go to Pause if Signal Over S - ( 3 to 9 )"));
  run_.tmux->SendKeys({"8"});

  ASSERT_TRUE(Until([](const auto& s) { return Shows(s, kSPauseLine); }, kSPauseTimeoutS))
      << "no S-pause";
  const std::vector<std::string> screen = run_.tmux->Screen();
  // The counter of the pause's polls stands behind the line.
  EXPECT_NE(TextAt(screen, 25, 73, 4).find_first_of("0123456789"), std::string::npos)
      << TextAt(screen, 25, 1, 80);
  EXPECT_TRUE(BarRises(screen, 12) || BarRises(screen, 14)) << "no bar at 14.075.50 or 14.096.70:\n"
                                                            << TextAt(screen, 22, 1, 80) << "\n"
                                                            << TextAt(screen, 23, 1, 80);
  for (const int quiet_col : {7, 8}) {
    EXPECT_FALSE(BarRises(screen, quiet_col)) << "column " << quiet_col;
  }

  run_.tmux->SendKeys({"Escape"});
  ASSERT_TRUE(UntilMenu());
  run_.tmux->SendKeys({"Escape"});
  QuitFromMainLoop();
}

TEST_F(ScanRunOnSim, AWrittenFileIsScannedWithItsEntryLinesAndEscLeavesTheScan) {
  ASSERT_TRUE(Keys({"w"}, "Enter File Name (without extention) >"));
  ASSERT_TRUE(Keys({"r", "u", "n", "Enter"}, "Enter Start Freq in the Format ##.###.##"));
  ASSERT_TRUE(Keys({"1", "4", "0", "7", "Enter"}, "Enter Stop Freq in the Format ##.###.##"));
  ASSERT_TRUE(Keys({"1", "4", "2", "Enter"}, "Enter Scan Incerment in Format .0##.## MHZ;"));
  ASSERT_TRUE(Keys({"0", "1", "Enter"}, "LSB - USB - CWw - CWn"));
  ASSERT_TRUE(Keys({"2"}, "Loop Scan This Entry How Many Times (1 to 9) ?"));
  ASSERT_TRUE(Keys({"1", "Enter"}, "Description ?"));
  ASSERT_TRUE(Keys({"d", "x", "Enter"}, "Press   -ESC if Done   -Enter to Add More"));
  run_.tmux->SendKeys({"Escape"});
  ASSERT_TRUE(UntilMenu());

  ASSERT_TRUE(Keys({"f"}, "Enter File Name (without extention) >"));
  ASSERT_TRUE(Keys({"r", "u", "n", "Enter"}, "VIEW: Scan File Name: RUN.SCF"));
  ASSERT_TRUE(Keys({"s"}, "Go to Pause if Signal Over S - ( 3 to 9 )"));
  run_.tmux->SendKeys({"Enter"});

  ASSERT_TRUE(Until([](const auto& s) {
    return Shows(s, {9, 52, "Scan File: RUN.SCF"}) &&
           Shows(s, {10, 52, "Entry #  0    Pass =  1"}) && Shows(s, {11, 52, "> DX"});
  })) << "no entry lines";
  // The bars of the first steps, past the frequency down the left edge.
  EXPECT_TRUE(Until([](const auto& s) { return Filled(s, 24, 4) && Filled(s, 24, 5); }))
      << TextAt(run_.tmux->Screen(), 24, 1, 80);

  run_.tmux->SendKeys({"Escape"});
  QuitFromMainLoop();
}

}  // namespace
}  // namespace pelmo::e2e
