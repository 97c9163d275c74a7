#include "scan/frequency_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "scan/scan_file.h"
#include "scan/scan_state.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

constexpr char kEsc[] = "\x1b";
// 14.200.00 to 14.350.00 MHz by 5.00 kHz, USB, three passes.
constexpr char kTwentyMetreLine[] =
    "\"1\",\"4\",\"2\",\"0\",\"0\",\"0\",\"0\",\"1\",\"4\",\"3\",\"5\",\"0\",\"0\",\"0\","
    "\"0\",\"5\",\"0\",\"0\",\"0500\",\"2\",\"3\",\"20M PHONE\"\r\n";
constexpr char kFortyMetreLine[] =
    "\"0\",\"7\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"7\",\"3\",\"0\",\"0\",\"0\",\"0\","
    "\"0\",\"1\",\"0\",\"0\",\"0100\",\"3\",\"1\",\"forty metres cw\"\r\n";

// What the menus had set when they started a scan.
struct Started {
  bool manual = false;
  ScanAction scan_action = ScanAction::kScanNow;
  std::string scan_file_name;
  bool file_open = false;
  ScanEntry entry;
  std::string loop_answer;
  std::string wait_answer;
  bool pause_enabled = false;
  int pause_threshold = 0;
};

// One call of the scan menus on a blank main screen, on COM1 of a scripted radio, with the running
// scan replaced by a record of what it was handed. Every screen the menus showed while they
// waited for a key is kept.
class ScanMenus {
 public:
  ScanMenus() {
    s.OpenLinkOnBlankScreen();
    s.session.settings.meter_reset_limit = 30;
    s.t.WriteFile("TWENTY.SCF", kTwentyMetreLine);
    s.probe = [this] { Look(); };
    s.t.frontend.on_present = [this](const ScreenModel&) { LookWithoutPolling(); };
  }

  // The keys come one by one, as typed: the PC's type-ahead buffer holds only 16.
  void Run(std::string_view keys, ScanEnd end = ScanEnd::kBackToMenu) {
    Run(keys, ScanStarters{[this, end](ScanState& st) { return Record(true, st, end); },
                           [this, end](ScanState& st) { return Record(false, st, end); }});
  }
  void Run(std::string_view keys, const ScanStarters& starters) {
    for (const char key : keys) {
      next_key_s_ += kKeyGapS;
      scheduled_.push_back({next_key_s_, CharKey(key)});
    }
    std::stable_sort(scheduled_.begin(), scheduled_.end(),
                     [](const Scheduled& a, const Scheduled& b) { return a.at_s < b.at_s; });
    for (const Scheduled& press : scheduled_) s.t.frontend.PushAt(press.at_s, press.key);
    scheduled_.clear();
    RunScanMenus(scan, starters);
  }

  // Whether `text` stood at (row, col) on any screen the menus waited on.
  bool Seen(int row, int col, std::string_view text) const {
    for (const auto& screen : screens) {
      if (screen[row - 1].compare(col - 1, text.size(), text) == 0) return true;
    }
    return false;
  }
  bool Blank(int row) const { return s.t.Row(row) == std::string(80, ' '); }
  std::vector<std::string> FileLines(const std::string& name) const {
    std::vector<std::string> lines;
    std::istringstream in(s.t.ReadFile(name));
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    return lines;
  }

  StationFixture s;
  ScanState scan{s.session};
  std::vector<Started> started;
  std::vector<std::array<std::string, 25>> screens;
  std::vector<std::string> shown;  // rows 13 to 25 of every screen presented
  bool Shown(std::string_view row_text) const {
    return std::find(shown.begin(), shown.end(), row_text) != shown.end();
  }

 private:
  static constexpr double kKeyGapS = 0.5;
  struct Scheduled {
    double at_s;
    KeyPress key;
  };
  double next_key_s_ = 0;
  std::vector<Scheduled> scheduled_;

  // Screens shown where the menus wait without polling (the "press any key" waits and the
  // BAD FILE NAME pause).
  void LookWithoutPolling() {
    for (int row = 13; row <= 25; ++row) shown.push_back(s.t.Row(row));
  }
  void Look() {
    std::array<std::string, 25> screen;
    for (int row = 1; row <= 25; ++row) screen[row - 1] = s.t.Row(row);
    if (screens.empty() || screens.back() != screen) screens.push_back(screen);
  }
  ScanEnd Record(bool manual, const ScanState& st, ScanEnd end) {
    started.push_back({manual, st.scan_action, st.scan_file_name, st.file.is_open(), st.entry,
                       st.loop_answer, st.wait_answer, st.pause_enabled, st.pause_threshold});
    return end;
  }
};

// The keys of one entry of the write flow: range, increment, mode key, loop count, description.
std::string EntryKeys(std::string_view description = "e") {
  return "142\r1435\r05\r23\r" + std::string(description) + "\r";
}

TEST(ScanMenu, ShowsItsTitleAndRowsAndLeavesAnEmptyLowerArea) {
  ScanMenus m;
  m.Run(kEsc);
  EXPECT_TRUE(m.Seen(9, 52, "        FREQ SCAN       "));
  EXPECT_TRUE(m.Seen(10, 52, "            &           "));
  EXPECT_TRUE(m.Seen(11, 52, "          GRAPH         "));
  EXPECT_TRUE(m.Seen(16, 8, " F  - Scan From File                    W  - Write a Scan File"));
  EXPECT_TRUE(m.Seen(18, 8, " V  - View Scan File                    D  - Delete a Scan File"));
  EXPECT_TRUE(m.Seen(20, 8, " S  - Scan Now                         ESC - EXIT "));
  for (int row = 13; row <= 25; ++row) EXPECT_TRUE(m.Blank(row)) << row;
  EXPECT_TRUE(m.started.empty());
  EXPECT_FALSE(m.scan.file.is_open());
}

TEST(ScanMenu, KeysGoToTheirScreensAndEscapeGoesBackTheWayTheTableSays) {
  struct Case {
    std::string_view keys;  // every one of them is needed to leave, and no more
    int beeps;
    int row;
    int col;
    std::string_view seen;
  };
  const Case cases[] = {
      {"x?\x1b", 2, 20, 8, " S  - Scan Now"},
      {"f\x1b\x1b", 0, 13, 5, "Enter File Name (without extention) >"},
      {"W\x1b\x1b", 0, 13, 5, "Enter File Name (without extention) >"},
      {"v\x1b\x1b", 0, 13, 5, "Enter File Name (without extention) >"},
      {"D\x1b\x1b", 0, 13, 5, "Enter File Name (without extention) >"},
      // Start screen: ESC at a digit and at the confirming key go to the menu.
      {"s\x1b\x1b", 0, 18, 4, "Enter Start Freq in the Format ##.###.## "},
      {"S1425000\x1b\x1b", 0, 20, 33, "> 14.250.00"},
      // Stop screen: ESC at a digit goes back to the start screen, at the confirm to the menu.
      {"S142\r1\x1b\x1b\x1b", 0, 18, 4, " Enter Stop Freq in the Format ##.###.## "},
      {"S142\r1425000\x1b\x1b", 0, 20, 33, "> 14.250.00"},
      // Increment: back to the stop screen.
      {"S142\r143\r\x1b\x1b\x1b\x1b", 0, 17, 20, "Enter Scan Incerment in Format .0##.## MHZ;"},
      {"S142\r143\r12\x1b\x1b\x1b\x1b", 0, 18, 49, "> .012."},
      // The manual scan's questions: the mode, the loop, the wait and the S-pause.
      {"S142\r143\r5\r\x1b\x1b", 0, 15, 25, "Enter SCAN MODE or ESC to Quit "},
      {"S142\r143\r5\r2\x1b\x1b", 0, 16, 28, "Loop the Scan ( Y or N )"},
      {"S142\r143\r5\r2x\x1b\x1b", 1, 16, 28, "Loop the Scan ( Y or N )"},
      {"S142\r143\r5\r2y\x1b\x1b", 0, 18, 22, "Wait when at end of S-Graph ( Y or N )"},
      {"S142\r143\r5\r2yn2\x1b\x1b", 1, 21, 20, "     Press ENTER to Disable Pause"},
      // Write flow: the mode key goes back to the increment screen.
      {"Wab\r\x1b\x1b", 0, 18, 4, "Enter Start Freq in the Format ##.###.## "},
      {"Wab\r142\r143\r5\r\x1b\x1b\x1b\x1b\x1b", 0, 15, 1,
       "                                                RTTY - RTTY - PKT - PKT"},
      // The delete question takes Y and N only.
      {"Dtwenty\r\x1bqn\x1b", 2, 19, 25, "Delete TWENTY.SCF ( Y or N ) ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ScanMenus m;
    m.Run(c.keys);
    EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
    EXPECT_EQ(m.s.t.speaker.beeps(), c.beeps);
    EXPECT_TRUE(m.Seen(c.row, c.col, c.seen));
    EXPECT_TRUE(m.started.empty());
    EXPECT_EQ(m.s.t.ReadFile("TWENTY.SCF"), kTwentyMetreLine);
  }
}

TEST(ScanNamePrompt, NameKeysFollowThePositionRules) {
  struct Case {
    std::string_view keys;  // typed at the prompt of the write flow
    std::string_view name;
    int beeps;
  };
  const Case cases[] = {
      {"ab_1\r", "AB_1.SCF", 0},
      // Enter and Backspace have nothing to act on at the first position.
      {"\r\bx\r", "X.SCF", 2},
      {"a-9\r", "A-9.SCF", 0},
      {"a!.\r", "A.SCF", 2},
      {"ab\bc\r", "AC.SCF", 0},
      {"a\b\bz\r", "Z.SCF", 1},
      // After the eighth character only Enter, Backspace and ESC are taken.
      {"abcdefghij.\r", "ABCDEFGH.SCF", 3},
      {"abcdefghi\bx\r", "ABCDEFGX.SCF", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ScanMenus m;
    m.Run("W" + std::string(c.keys) + "\x1b\x1b");
    EXPECT_EQ(m.s.t.speaker.beeps(), c.beeps);
    const std::string base(c.name.substr(0, c.name.find('.')));
    EXPECT_TRUE(m.Seen(13, 43, base + std::string(8 - base.size(), ' ')));
    EXPECT_TRUE(m.Seen(
        25, 7, "               Write a Scan File:  " + std::string(c.name) + "  Entry #  0      "));
    // Left before an entry was complete: no file is made.
    EXPECT_FALSE(m.s.t.FileExists(std::string(c.name)));
  }
}

TEST(ScanNamePrompt, UnusableFilesAreRefusedAndTheNameAskedAgain) {
  ScanMenus m;
  m.s.t.WriteFile("DUMMY.SCF", "");
  m.s.t.WriteFile("STUB.SCF", "\"1\",\"4\"");
  m.Run("Vdummy\rstub\rtwenty\rx\x1b");
  EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
  EXPECT_TRUE(
      m.Shown(std::string(23, ' ') + " ******* BAD FILE NAME  ********" + std::string(25, ' ')));
  // The message stands for its pause of 1.9 s each time.
  EXPECT_GE(m.s.t.clock.MonotonicSeconds(), 2 * 1.9);
  EXPECT_TRUE(m.Seen(15, 1, "DUMMY.SCF       STUB.SCF        TWENTY.SCF"));
  EXPECT_TRUE(m.Seen(13, 26, "VIEW: Scan File Name: TWENTY.SCF"));
  // A refused file stays as it was.
  EXPECT_EQ(m.s.t.ReadFile("DUMMY.SCF"), "");
  EXPECT_EQ(m.s.t.ReadFile("STUB.SCF"), "\"1\",\"4\"");
}

TEST(ScanNamePrompt, WithNoScanFileTheErrorHandlerMakesThePlaceholdersAndTheMenuComesBack) {
  StationFixture s;
  s.WriteConfig("1");
  std::vector<std::string> rows;
  s.probe = [&s, &rows] { rows.push_back(s.t.Row(15)); };
  // The message stands through the error handler's pause, which does not poll.
  bool message_seen = false;
  s.t.frontend.on_present = [&s, &message_seen](const ScreenModel&) {
    for (int row = 13; row <= 25; ++row) {
      message_seen =
          message_seen || s.t.Row(row).find(" *** NO FILES FOUND ** ") != std::string::npos;
    }
  };
  s.Type("\r*F");
  s.t.frontend.PushAt(40, CharKey('F'));
  s.t.frontend.PushAt(41, CharKey('\x1b'));
  s.t.frontend.PushAt(42, CharKey('\x1b'));
  s.t.frontend.PushAt(43, CharKey('Q'));
  s.t.frontend.PushAt(43, CharKey('y'));
  s.RunProgram();
  EXPECT_TRUE(s.t.FileExists("DUMMY.SCF"));
  EXPECT_TRUE(s.t.FileExists("DUMMY.MEM"));
  EXPECT_TRUE(message_seen);
  bool listed = false;
  for (const std::string& row : rows) listed = listed || row.rfind("DUMMY.SCF", 0) == 0;
  EXPECT_TRUE(listed);
}

// A file scan writes its file, entry and pass at rows 9 to 11 from column 52, further right than
// the titles written there after it: leaving the scan blanks them, so nothing of them stands
// beside the main menu's title or the scan menu's.
TEST(ScanScenario, LeavingAFileScanLeavesNothingOfItsEntryLinesBesideTheTitles) {
  struct Case {
    std::string name;
    int reading;              // 200 starts the S-pause at the first step
    std::string row10_after;  // columns 52 to 80
  };
  const Case cases[] = {
      {"ESC while stepping: the main menu", 0, "     MAIN  MENU       " + std::string(7, ' ')},
      {"ESC in the S-pause: the scan menu", 200, "            &           " + std::string(5, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StationFixture s;
    s.WriteConfig("1");
    const auto reading = static_cast<uint8_t>(c.reading);
    s.radio.state().meter = {reading, reading, reading, 0, 0};
    s.t.WriteFile("ABCDEFGH.SCF", kTwentyMetreLine);
    std::vector<std::array<std::string, 3>> after_scan;
    bool scanned = false;
    s.probe = [&] {
      const std::array<std::string, 3> rows = {s.t.Row(9).substr(51), s.t.Row(10).substr(51),
                                               s.t.Row(11).substr(51)};
      if (rows[1].find("Pass =") != std::string::npos) scanned = true;
      if (scanned &&
          (rows[1].find("MENU") != std::string::npos || rows[1].find('&') != std::string::npos)) {
        after_scan.push_back(rows);
      }
    };
    s.Type("\r");
    double at_s = 2;
    // "*", F, the name, S in the view, 3 for the S-pause, ESC once the scan runs.
    for (const char key : std::string("*FABCDEFGH\rS3\x1b")) {
      s.t.frontend.PushAt(at_s, CharKey(key));
      at_s += 1;
    }
    s.t.frontend.PushAt(at_s + 3, CharKey('\x1b'));  // out of the scan menu, if there
    s.t.frontend.PushAt(at_s + 5, CharKey('Q'));
    s.t.frontend.PushAt(at_s + 5, CharKey('y'));
    s.RunProgram();
    ASSERT_TRUE(scanned);
    ASSERT_FALSE(after_scan.empty());
    const std::string blank(29, ' ');
    EXPECT_EQ(after_scan.front()[0],
              c.reading ? "        FREQ SCAN       " + std::string(5, ' ') : blank);
    EXPECT_EQ(after_scan.front()[1], c.row10_after);
    EXPECT_EQ(after_scan.front()[2],
              c.reading ? "          GRAPH         " + std::string(5, ' ') : blank);
  }
}

TEST(ScanFrequencyScreens, StartDigitsFollowTheDigitTable) {
  struct Case {
    std::string_view keys;  // on the start screen
    std::string_view start;
    int beeps;
  };
  const Case cases[] = {
      {"142\r", "14.200.00", 0},
      {"14\r", "14.000.00", 0},
      // Enter while the 1 MHz digit is awaited is refused.
      {"1\r4\r", "14.000.00", 1},
      // The 10 MHz digit is 0 to 2; Backspace and Enter have nothing to act on before it.
      {"3\b\r2999999\r", "29.999.99", 3},
      {"0705\r", "07.050.00", 0},
      // After the seventh digit only Enter, Backspace and ESC act.
      {"14250009\r", "14.250.00", 1},
      {"1425000\b1\r", "14.250.01", 0},
      {"14\b\b21\r", "21.000.00", 0},
      {"14250\b\b\b\b\b\b07\r", "07.000.00", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ScanMenus m;
    m.Run("S" + std::string(c.keys) + "\x1b\x1b\x1b");
    EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
    EXPECT_EQ(m.s.t.speaker.beeps(), c.beeps);
    EXPECT_TRUE(m.Seen(16, 4, " The Starting Scan Freq  is  > " + std::string(c.start)));
  }
}

TEST(ScanFrequencyScreens, TheDigitsShowAtTheirColumnsAndBackspaceBlanksThem) {
  struct Case {
    std::string_view keys;
    std::string_view row20;  // columns 33 to 43 while the next key is awaited
  };
  const Case cases[] = {
      {"1", "> 1        "},     {"14", "> 14.      "},      {"14\b", "> 1        "},
      {"14250", "> 14.250.  "}, {"14250\b", "> 14.25    "}, {"1425000", "> 14.250.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ScanMenus m;
    m.Run("S" + std::string(c.keys) + "\x1b\x1b");
    EXPECT_TRUE(m.screens.size() > 1);
    EXPECT_EQ(m.screens[m.screens.size() - 2][19].substr(32, 11), c.row20);
  }
}

TEST(ScanFrequencyScreens, AStartAboveTheStopIsTypedAgainAndEqualOnesAreTaken) {
  ScanMenus m;
  m.Run("S1435\r142\rx142\r142\r5\r2nn5\x1b");
  EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
  ASSERT_EQ(m.started.size(), 1u);
  EXPECT_EQ(m.started[0].entry.start_digits, (FrequencyDigits{"1", "4", "2", "0", "0", "0", "0"}));
  EXPECT_EQ(m.started[0].entry.stop_digits, (FrequencyDigits{"1", "4", "2", "0", "0", "0", "0"}));
  const std::string range_rows[] = {
      std::string(11, ' ') + "Start = 14.350.00  End = 14.200.00" + std::string(35, ' '),
      std::string(11, ' ') + "The STARTing Freq CAN NOT be HIGHER than the ENDing Freq." +
          std::string(12, ' '),
      std::string(25, ' ') + " Press Any Key to Re-Enter" + std::string(29, ' '),
  };
  for (const std::string& row : range_rows) EXPECT_TRUE(m.Shown(row)) << row;
  // The start screen comes back for the range to be typed again.
  EXPECT_EQ(std::count_if(m.screens.begin(), m.screens.end(),
                          [](const auto& screen) {
                            return screen[17].rfind("   Enter Start Freq", 0) == 0 &&
                                   screen[19].substr(32, 3) == ">  ";
                          }),
            2);
}

TEST(ScanManualScan, TheQuestionsHandTheirAnswersToTheScan) {
  struct Case {
    std::string_view keys;
    std::string_view step_text;
    std::string_view loop_answer;
    std::string_view wait_answer;
    int pause_threshold;
    bool pause_enabled;
    std::string_view mode_frame;
    int beeps;
  };
  const Case cases[] = {
      {"142\r1435\r5\r2yN5", "5000", "y", "N", 44, true, "00 00 00 01 0C", 0},
      {"142\r142\r05\r-nY\r", "0500", "n", "Y", 259, false, "00 00 00 0B 0C", 0},
      {"142\r143\r0999\r8Yy3", "0999", "Y", "y", 19, true, "00 00 00 08 0C", 0},
      {"142\r143\r12\b3\r1nn9", "1300", "n", "n", 91, true, "00 00 00 00 0C", 0},
      // Enter is refused at the first increment digit, Backspace too; after the fourth only
      // Enter and Backspace act.
      {"142\r143\r\r\b5\r1nn4", "5000", "n", "n", 31, true, "00 00 00 00 0C", 2},
      {"142\r143\r12345\b\b\b9\r7nn6", "1900", "n", "n", 57, true, "00 00 00 06 0C", 1},
      {"142\r143\r1\b\b2\r7nn7", "2000", "n", "n", 67, true, "00 00 00 06 0C", 1},
      {"142\r143\r5\r7nnx28", "5000", "n", "n", 78, true, "00 00 00 06 0C", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ScanMenus m;
    m.Run("S" + std::string(c.keys) + "\x1b");
    EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
    EXPECT_EQ(m.s.t.speaker.beeps(), c.beeps);
    ASSERT_EQ(m.started.size(), 1u);
    const Started& got = m.started[0];
    EXPECT_TRUE(got.manual);
    EXPECT_EQ(got.scan_action, ScanAction::kScanNow);
    EXPECT_EQ(got.entry.step_text, c.step_text);
    EXPECT_EQ(got.loop_answer, c.loop_answer);
    EXPECT_EQ(got.wait_answer, c.wait_answer);
    EXPECT_EQ(got.pause_threshold, c.pause_threshold);
    EXPECT_EQ(got.pause_enabled, c.pause_enabled);
    EXPECT_EQ(m.s.FramesWithoutPolls(), (std::vector<std::string>{std::string(c.mode_frame)}));
  }
}

TEST(ScanManualScan, ShowsTheRangeUnderItsQuestionsAndClearsBeforeTheScan) {
  ScanMenus m;
  std::vector<std::string> lower_at_start;
  ScanStarters starters{[&](ScanState&) {
                          for (int row = 13; row <= 25; ++row)
                            lower_at_start.push_back(m.s.t.Row(row));
                          return ScanEnd::kLeaveScan;
                        },
                        StartFileScan};
  m.Run("S142\r1435\r05\r2yn5", starters);
  EXPECT_TRUE(m.Seen(25, 5, "   Scan From: 14.200.00   To: 14.350.00  Inc: .00500"));
  EXPECT_TRUE(m.Seen(24, 17, "   Scan From: 14.200.00     To:  14.350.00"));
  EXPECT_TRUE(m.Seen(20, 20, "Go to Pause if Signal Over S - ( 3 to 9 )"));
  EXPECT_TRUE(m.Seen(16, 28, "Loop the Scan ( Y or N )"));
  EXPECT_EQ(lower_at_start, std::vector<std::string>(13, std::string(80, ' ')));
  // Left from the running scan: straight back to the caller, the lower area empty.
  EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
  for (int row = 13; row <= 25; ++row) EXPECT_TRUE(m.Blank(row)) << row;
}

TEST(ScanWriteFlow, OneEntryThenEscapeWritesOneLineOfTwentyTwoFields) {
  ScanMenus m;
  m.Run("Wphone\r" + EntryKeys("20m phone") + "\x1b\x1b");
  EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
  EXPECT_EQ(m.s.t.ReadFile("PHONE.SCF"),
            "\"1\",\"4\",\"2\",\"0\",\"0\",\"0\",\"0\",\"1\",\"4\",\"3\",\"5\",\"0\",\"0\",\"0\","
            "\"0\",\"5\",\"0\",\"0\",\"0500\",\"2\",\"3\",\"20m phone\"\r\n");
  // "Entry #" shows 0 on the start and stop screens of the first entry and 1 on its later ones.
  EXPECT_TRUE(m.Seen(25, 7, "               Write a Scan File:  PHONE.SCF  Entry #  0      "));
  EXPECT_TRUE(m.Seen(25, 18, "Write a Scan File:  PHONE.SCF Entry #  0 "));
  EXPECT_TRUE(m.Seen(25, 10, "          Write a Scan File:  PHONE.SCF  Entry #  1    "));
  EXPECT_TRUE(m.Seen(15, 8, "Enter a Description for Entry -   Entry #  1 "));
  EXPECT_TRUE(m.Seen(13, 12, "      Write a Scan File:  PHONE.SCF"));
  EXPECT_TRUE(m.Seen(25, 12, "   Scan From: 14.200.00   To: 14.350.00  Inc: .00500"));
  EXPECT_TRUE(m.Seen(22, 12, "   Scan From: 14.200.00   To: 14.350.00  Inc: .00500"));
  EXPECT_TRUE(m.Seen(20, 16, "Loop Scan This Entry How Many Times (1 to 9) ?3"));
  EXPECT_TRUE(m.Seen(17, 28, "Description ? 20m phone"));
  EXPECT_TRUE(m.Seen(19, 18, "Press   -ESC if Done   -Enter to Add More"));
  EXPECT_TRUE(m.started.empty());
  EXPECT_FALSE(m.scan.file.is_open());
}

TEST(ScanWriteFlow, TenEntriesEndTheFlowByThemselves) {
  ScanMenus m;
  std::string keys = "Wten\r";
  for (int entry = 0; entry < 10; ++entry) keys += EntryKeys() + (entry < 9 ? "\r" : "");
  m.Run(keys + "\x1b");
  EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
  EXPECT_EQ(m.FileLines("TEN.SCF").size(), 10u);
  EXPECT_TRUE(m.Seen(25, 7, "               Write a Scan File:  TEN.SCF  Entry #  9      "));
  EXPECT_FALSE(m.Seen(25, 7, "               Write a Scan File:  TEN.SCF  Entry #  10 "));
}

TEST(ScanWriteFlow, GoingBackToTheIncrementDoesNotCountTheEntryAgain) {
  ScanMenus m;
  m.Run(
      "Wback\r142\r1435\r05\r\x1b\b1\r2"
      "3\r"
      "e\r\r" +
      EntryKeys() + "\x1b\x1b");
  EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
  EXPECT_EQ(m.FileLines("BACK.SCF").size(), 2u);
  EXPECT_TRUE(m.Seen(25, 7, "               Write a Scan File:  BACK.SCF  Entry #  1      "));
  EXPECT_TRUE(m.Seen(25, 10, "          Write a Scan File:  BACK.SCF  Entry #  2    "));
  EXPECT_FALSE(m.Seen(25, 10, "          Write a Scan File:  BACK.SCF  Entry #  3 "));
  EXPECT_EQ(ParseScanLine(m.FileLines("BACK.SCF")[0])->step_text, "1000");
}

TEST(ScanWriteFlow, AnExistingFileIsReplacedOnlyWhenAnEntryIsComplete) {
  ScanMenus m;
  // Left at the loop count's neighbour screens: the old ranges stay.
  m.Run("Wtwenty\r142\r1435\r05\r\x1b\x1b\x1b\x1b\x1b");
  EXPECT_EQ(m.s.t.ReadFile("TWENTY.SCF"), kTwentyMetreLine);
  ScanMenus n;
  n.Run("Wtwenty\r070\r073\r01\r31\rforty metres cw\r\x1b\x1b");
  EXPECT_EQ(n.s.t.ReadFile("TWENTY.SCF"), kFortyMetreLine);
}

TEST(ScanWriteFlow, TheLoopCountAndTheDescriptionTakeTheirKeys) {
  struct Case {
    std::string loop_keys;
    std::string description_keys;
    std::string loop_count;
    std::string description;
    int beeps;
  };
  const std::string forty_five(45, 'x');
  const Case cases[] = {
      {"3\r", "cw, rtty, psk\r", "3", "cw, rtty, psk", 0},
      // The count takes 1 to 9 only, ESC neither; then Enter or Backspace.
      {"0\x1b"
       "5x\b7\r",
       "\r", "7", "", 3},
      // A double quote is refused; blanks around the text are dropped.
      {"1\r", "  say \"hi\"  \r", "1", "say hi", 2},
      {"1\r", "ab\b\bcd\b\r", "1", "c", 0},
      {"1\r", "\b\x1bq\r", "1", "q", 2},
      {"1\r", forty_five + "\r", "1", forty_five.substr(0, 39), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop_keys + " " + c.description_keys);
    ScanMenus m;
    m.Run("Wdesc\r142\r1435\r05\r2" + c.loop_keys + c.description_keys + "\x1b\x1b");
    EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
    EXPECT_EQ(m.s.t.speaker.beeps(), c.beeps);
    const std::vector<std::string> lines = m.FileLines("DESC.SCF");
    ASSERT_EQ(lines.size(), 1u);
    const std::optional<ScanEntry> entry = ParseScanLine(lines[0]);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->loop_count, c.loop_count);
    EXPECT_EQ(entry->description, c.description);
  }
}

TEST(ScanView, ListsTheEntriesFromZeroWithTheKeyLine) {
  ScanMenus m;
  m.s.t.WriteFile("TWO.SCF", std::string(kTwentyMetreLine) + kFortyMetreLine);
  m.Run("Vtwo\rx\x1b");
  EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
  EXPECT_TRUE(m.Seen(13, 26, "VIEW: Scan File Name: TWO.SCF"));
  EXPECT_TRUE(
      m.Seen(14, 1, " 0   From: 14.200.00   TO: 14.350.00   Inc: 0500  Loop: 3   Desc: 20M PHONE"));
  // The first 12 characters of the description, in upper case.
  EXPECT_TRUE(
      m.Seen(15, 1,
             " 1   From: 07.000.00   TO: 07.300.00   Inc: 0100  Loop: 1   Desc: FORTY METRES"
             " "));
  EXPECT_TRUE(m.Seen(
      25, 1, " D=DEL, S=Scan This File  V=View Another | Any Other Key - Return To Scan Menu"));
  EXPECT_FALSE(m.scan.file.is_open());
}

// A hand-edited file's over-long fields are cut to their places; the others keep theirs.
TEST(ScanView, OverLongFieldsAreCutToTheirPlaces) {
  ScanMenus m;
  m.s.t.WriteFile("LONG.SCF",
                  "\"1\",\"44\",\"2\",\"0\",\"0\",\"0\",\"0\",\"1\",\"4\",\"3\",\"16\","
                  "\"0\",\"0\",\"0\",\"0\",\"5\",\"0\",\"0\",\"0500000000\",\"2\","
                  "\"3456789\",\"20M PHONE\"\r\n" +
                      std::string(kFortyMetreLine));
  m.Run("Vlong\rx\x1b");
  EXPECT_TRUE(
      m.Seen(14, 1, " 0   From: 14.200.00   TO: 14.360.00   Inc: 0500  Loop: 3   Desc: 20M PHONE"));
  EXPECT_TRUE(m.Seen(15, 1, " 1   From: 07.000.00   TO: 07.300.00   Inc: 0100  Loop: 1"));
  EXPECT_EQ(m.s.t.console.screen().layout_overruns().wraps, 0u);
  EXPECT_EQ(m.s.t.console.screen().layout_overruns().scrolls, 0u);
}

TEST(ScanView, ShowsElevenEntriesAtMost) {
  ScanMenus m;
  std::string thirteen;
  for (int entry = 0; entry < 13; ++entry) thirteen += kTwentyMetreLine;
  m.s.t.WriteFile("MANY.SCF", thirteen);
  m.Run("Vmany\rx\x1b");
  EXPECT_TRUE(m.Seen(24, 1, " 10   From: 14.200.00"));
  EXPECT_TRUE(m.Seen(
      25, 1, " D=DEL, S=Scan This File  V=View Another | Any Other Key - Return To Scan Menu"));
  EXPECT_TRUE(m.Seen(5, 1, m.screens.front()[4]));  // nothing scrolled
}

TEST(ScanView, AUsableFileWithoutEntriesWaitsForAnyKeyWithoutPolling) {
  ScanMenus m;
  m.s.t.WriteFile("BLANK.SCF", "\r\n\r\n\r\n\r\n\r\n\r\n");
  m.Run("Vblank\rx\x1b");
  EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
  EXPECT_TRUE(m.Shown(std::string(16, ' ') + "BAD FILE NAME !  - Press Any Key to Continue -" +
                      std::string(18, ' ')));
  EXPECT_FALSE(m.scan.file.is_open());
}

TEST(ScanView, ItsKeysDeleteScanOrViewAnother) {
  ScanMenus m;
  m.s.t.WriteFile("OTHER.SCF", kFortyMetreLine);
  m.Run("Vtwenty\rVother\rS7\x1b");
  EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
  EXPECT_TRUE(m.Seen(13, 26, "VIEW: Scan File Name: OTHER.SCF"));
  EXPECT_TRUE(m.Seen(21, 20, "      Press ENTER to Disable Pause"));
  ASSERT_EQ(m.started.size(), 1u);
  const Started& got = m.started[0];
  EXPECT_FALSE(got.manual);
  EXPECT_EQ(got.scan_action, ScanAction::kScanFromFile);
  EXPECT_EQ(got.scan_file_name, "OTHER.SCF");
  EXPECT_FALSE(got.file_open);
  EXPECT_EQ(got.wait_answer, "");
  EXPECT_EQ(got.pause_threshold, 67);
  EXPECT_TRUE(got.pause_enabled);
}

TEST(ScanDelete, YDeletesAndNKeeps) {
  struct Case {
    std::string_view keys;
    bool kept;
  };
  const Case cases[] = {
      {"Dtwenty\ry\x1b", false},
      {"Dtwenty\rN\x1b", true},
      {"Vtwenty\rdY\x1b", false},
      {"Vtwenty\rdn\x1b", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ScanMenus m;
    m.Run(c.keys);
    EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
    EXPECT_EQ(m.s.t.FileExists("TWENTY.SCF"), c.kept);
    EXPECT_TRUE(m.Seen(19, 25, "Delete TWENTY.SCF ( Y or N ) ?"));
  }
}

TEST(ScanMenu, EveryWaitPollsOnTheScansOwnState) {
  ScanMenus m;
  m.s.session.poll.flag_poll_count = 7;
  m.Run("S142\r\x1b\x1b\x1b");
  EXPECT_EQ(m.s.session.poll.flag_poll_count, 7);
  EXPECT_NE(m.scan.poll.flag_poll_count + m.scan.poll.channel_poll_count, 0);
  EXPECT_FALSE(m.s.radio.FramesWithOpcode(opcode::kReadMeter).empty());
}

}  // namespace
}  // namespace pelmo
