// A scan file written, listed, viewed and deleted through the scan menu's screens, on the
// built-in simulated radio, driven as a user would.

#include <string>
#include <vector>

#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

// Drives one terminal session from the title screen through each file action, with the fixture
// holding the running program and its station directory. Each action starts from the scan menu and
// waits for that menu again before the next key, so later steps depend on the file left by earlier
// ones. The results are checked on the screen and in the directory.
const PlacedText kScanMenuRow = {20, 8, " S  - Scan Now                         ESC - EXIT "};
constexpr double kScreenTimeoutS = 20;

class ScanFilesOnSim : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check the program
    // would still be started.
    if (IsSkipped()) return;
    // As the error handler leaves it after the first listing that found no scan file.
    run_.station.Write("DUMMY.SCF", "");
    run_.Start({"--sim"});
    ASSERT_TRUE(run_.WaitForTitle());
    run_.tmux->SendKeys({"Enter"});
    ASSERT_TRUE(Until([](const auto& s) { return Shows(s, kMainMenuQuit); })) << "no main screen";
  }

  bool Until(const std::function<bool(const std::vector<std::string>&)>& done) {
    return run_.tmux->WaitFor(done, kScreenTimeoutS);
  }
  bool UntilText(const std::string& text) { return run_.tmux->WaitForText(text, kScreenTimeoutS); }
  bool UntilMenu() {
    return Until([](const auto& s) { return Shows(s, kScanMenuRow); });
  }
  // A key, then the screen it leads to.
  bool Key(const std::string& key, const std::string& then_shown) {
    run_.tmux->SendKeys({key});
    return UntilText(then_shown);
  }
  bool Listed(const std::vector<std::string>& screen, const std::string& name) {
    // The name may stand at any column of these rows, so the check does not depend on the order of
    // the listing.
    for (int row = 15; row <= 23; ++row) {
      if (TextAt(screen, row, 1, 80).find(name) != std::string::npos) return true;
    }
    return false;
  }

  PelmoRun run_{ConfigLine("1")};
};

TEST_F(ScanFilesOnSim, AFileWrittenThroughTheScreensIsListedViewedAndDeleted) {
  run_.tmux->SendKeys({"*"});
  ASSERT_TRUE(UntilMenu());

  // Written: one entry, then ESC.
  ASSERT_TRUE(Key("w", "Enter File Name (without extention) >"));
  for (const char* key : {"e", "2", "e"}) run_.tmux->SendKeys({key});
  ASSERT_TRUE(Key("Enter", "Enter Start Freq in the Format ##.###.##"));
  for (const char* key : {"1", "4", "2"}) run_.tmux->SendKeys({key});
  ASSERT_TRUE(Key("Enter", "Enter Stop Freq in the Format ##.###.##"));
  for (const char* key : {"1", "4", "3", "5"}) run_.tmux->SendKeys({key});
  ASSERT_TRUE(Key("Enter", "Enter Scan Incerment in Format .0##.## MHZ;"));
  for (const char* key : {"0", "5"}) run_.tmux->SendKeys({key});
  ASSERT_TRUE(Key("Enter", "LSB - USB - CWw - CWn"));
  ASSERT_TRUE(Key("2", "Loop Scan This Entry How Many Times (1 to 9) ?"));
  run_.tmux->SendKeys({"3"});
  ASSERT_TRUE(Key("Enter", "Description ?"));
  for (const char* key : {"t", "e", "n"}) run_.tmux->SendKeys({key});
  ASSERT_TRUE(Key("Enter", "Press   -ESC if Done   -Enter to Add More"));
  run_.tmux->SendKeys({"Escape"});
  ASSERT_TRUE(UntilMenu());
  // Digits not typed are stored as zeros: 1 4 2 becomes the seven fields of 14.200.00, 1 4 3 5
  // those of 14.350.00, and 0 5 the four fields 0 5 0 0, which follow once more joined as 0500.
  // Then come the mode key 2, the loop count 3 and the description as typed.
  EXPECT_EQ(run_.station.Read("E2E.SCF"),
            "\"1\",\"4\",\"2\",\"0\",\"0\",\"0\",\"0\",\"1\",\"4\",\"3\",\"5\",\"0\",\"0\",\"0\","
            "\"0\",\"5\",\"0\",\"0\",\"0500\",\"2\",\"3\",\"ten\"\r\n");

  // Listed.
  ASSERT_TRUE(Key("f", "Enter File Name (without extention) >"));
  EXPECT_TRUE(Until([this](const auto& s) { return Listed(s, "E2E.SCF"); }));
  run_.tmux->SendKeys({"Escape"});
  ASSERT_TRUE(UntilMenu());

  // Viewed.
  ASSERT_TRUE(Key("v", "Enter File Name (without extention) >"));
  for (const char* key : {"e", "2", "e"}) run_.tmux->SendKeys({key});
  // The view puts the stored digits back into frequencies and shows the description in capitals,
  // though the file holds it in lower case.
  EXPECT_TRUE(
      Key("Enter", " 0   From: 14.200.00   TO: 14.350.00   Inc: 0500  Loop: 3   Desc: TEN"));
  run_.tmux->SendKeys({"x"});
  ASSERT_TRUE(UntilMenu());

  // Deleted.
  ASSERT_TRUE(Key("d", "Enter File Name (without extention) >"));
  for (const char* key : {"e", "2", "e"}) run_.tmux->SendKeys({key});
  ASSERT_TRUE(Key("Enter", "Delete E2E.SCF ( Y or N ) ?"));
  run_.tmux->SendKeys({"y"});
  ASSERT_TRUE(UntilMenu());
  ASSERT_TRUE(Key("f", "Enter File Name (without extention) >"));
  // DUMMY.SCF on the screen proves that the listing has been drawn; without this wait, the next
  // check could pass on a screen that lists nothing yet.
  ASSERT_TRUE(Until([this](const auto& s) { return Listed(s, "DUMMY.SCF"); }));
  EXPECT_FALSE(Listed(run_.tmux->Screen(), "E2E.SCF"));
  // Read gives no value for a missing file, so a file merely emptied would fail here.
  EXPECT_FALSE(run_.station.Read("E2E.SCF"));

  run_.tmux->SendKeys({"Escape"});
  ASSERT_TRUE(UntilMenu());
  run_.tmux->SendKeys({"Escape"});
  EXPECT_TRUE(Until([](const auto& s) { return Shows(s, kMainMenuQuit); }));
  EXPECT_TRUE(run_.Running());
}

}  // namespace
}  // namespace pelmo::e2e
