#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/device_error.h"
#include "device/ega_colours.h"
#include "memory/memory_functions.h"
#include "tests/memory/memory_fixture.h"

namespace pelmo {
namespace {

const std::string kEsc = "\x1b";

TEST(MemoryMenu, ShowsTitleAndRowsThenEscLeavesAnEmptyLowerArea) {
  MemoryFixture m;
  m.RunMenu(kEsc);
  struct Case {
    size_t row;
    size_t col;
    std::string text;
  };
  const Case cases[] = {
      {9, 52, "        MEMORY        "},
      {10, 52, std::string(22, ' ')},
      {11, 52, "       FUNTIONS       "},
      {15, 24, " G  - Go to Mem CHxx on MAIN"},
      {16, 24, " W  - Write Main VFO to a Radio Mem"},
      {17, 24, " V  - View Contents of a Radio Mem"},
      {18, 24, " *  - Scan Radio Memory "},
      {19, 24, " B  - Scan From File To (SUB) VFO-B"},
      {20, 24, " S  - Save Contents of ALL Radio Mem to File"},
      {21, 24, " P  - Program Radio Mem from File"},
      {22, 24, " D  - Delete Radio Mem File"},
      {24, 24, "ESC - Exit"},
  };
  for (const Case& c : cases) EXPECT_TRUE(m.Seen(c.row, c.col, c.text)) << c.row;
  for (int row = 13; row <= 25; ++row) EXPECT_EQ(m.s.t.Row(row), std::string(80, ' ')) << row;
  // The title stays for the main loop to overwrite.
  EXPECT_EQ(m.TextAt(9, 52, 22), "        MEMORY        ");
  EXPECT_EQ(m.Commands(), std::vector<std::string>{kMenuFrame});
  // The clicks of clearing the lower area for the menu and on the way out.
  std::vector<int> hz;
  for (const auto& tone : m.s.t.speaker.tones_only()) hz.push_back(tone.hz);
  EXPECT_EQ(hz, (std::vector<int>{800, 900, 800, 900}));
}

TEST(MemoryMenu, RedrawsTheMainVfoOutlineInRed) {
  MemoryFixture m;
  EXPECT_EQ(m.s.t.console.screen().PixelAt(5, 19), ega::kBlue);
  m.RunMenu(kEsc);
  const ScreenModel& screen = m.s.t.console.screen();
  // The corners of "d58 r375 u58 l375" from (5, 19).
  EXPECT_EQ(screen.PixelAt(5, 19), ega::kRed);
  EXPECT_EQ(screen.PixelAt(5, 77), ega::kRed);
  EXPECT_EQ(screen.PixelAt(380, 77), ega::kRed);
  EXPECT_EQ(screen.PixelAt(380, 19), ega::kRed);
}

TEST(MemoryMenu, OtherKeysBeepAndTheMenuStays) {
  MemoryFixture m;
  m.RunMenu("xQ=1 \r" + kEsc);
  EXPECT_EQ(m.Beeps(), 6);
  EXPECT_EQ(m.Commands(), std::vector<std::string>{kMenuFrame});
  EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
}

TEST(ChannelEntry, DigitsMakeTheChannelOfTheGoToAndWriteFrames) {
  struct Case {
    std::string keys;   // after them, ESC leaves the menu
    std::string frame;  // sent between the two menu frames; empty for none
    int beeps;
  };
  const Case cases[] = {
      {"g07\r", "00 00 00 07 02", 0},
      // Enter after one digit takes it as the units.
      {"g7\r", "00 00 00 07 02", 0},
      {"G99\r", "00 00 00 63 02", 0},
      {"w12\r", "00 00 00 0C 03", 0},
      {"W7\r", "00 00 00 07 03", 0},
      // Channel 00 goes out as it stands.
      {"g00\r", "00 00 00 00 02", 0},
      {"w0\r", "00 00 00 00 03", 0},
      // No digit yet: anything else is passed over silently.
      {"gx-\r\b7\r", "00 00 00 07 02", 0},
      // Second digit and confirmation beep at keys they do not take.
      {"g7x.\r", "00 00 00 07 02", 2},
      {"g12x9\r", "00 00 00 0C 02", 2},
      // Backspace takes back the digit before; the confirmation goes back to the second digit.
      {"g1\b2\r", "00 00 00 02 02", 0},
      {"g12\b3\r", "00 00 00 0D 02", 0},
      {"g12\b\b3\r", "00 00 00 03 02", 0},
      // Delete rubs out on the screen only: the first digit still counts.
      {"g4\x7f"
       "5\r",
       "00 00 00 2D 02", 0},
      // ESC at each wait goes back to the menu without a frame.
      {"g" + kEsc, "", 0},
      {"g4" + kEsc, "", 0},
      {"w45" + kEsc, "", 0},
      {"v" + kEsc, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MemoryFixture m;
    m.RunMenu(c.keys + kEsc);
    std::vector<std::string> expected = {kMenuFrame};
    if (!c.frame.empty()) expected.push_back(c.frame);
    expected.push_back(kMenuFrame);
    EXPECT_EQ(m.Commands(), expected);
    EXPECT_EQ(m.Beeps(), c.beeps);
    EXPECT_EQ(m.s.t.frontend.keys_left(), 0u);
  }
}

TEST(ChannelEntry, EachFunctionAsksWithItsOwnTitleAndQuestion) {
  struct Case {
    std::string key;
    size_t title_col;
    std::string title;
    std::string question;  // at row 19, column 15
  };
  const Case cases[] = {
      {"g", 26, " Switch to Radio Memory CH#", " Enter the Memory Ch# (01 - 99) -->"},
      {"w", 24, "Write Main VFO to Radio Memory CH#", "Enter the Memory Ch# (01 - 99) -->"},
      {"v", 29, "View Radio Memory CH#", "Enter the Memory Ch# (01 - 99) -->"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    MemoryFixture m;
    m.RunMenu(c.key + kEsc + kEsc);
    EXPECT_TRUE(m.Seen(15, c.title_col, c.title));
    EXPECT_TRUE(m.Seen(19, 15, c.question));
    // The menu went from the lower area for the entry.
    EXPECT_TRUE(m.Seen(15, 1,
                       std::string(c.title_col - 1, ' ') + c.title +
                           std::string(80 - c.title_col + 1 - c.title.size(), ' ')));
  }
}

// Columns 55 and 56 of row 19 on each screen of the go-to entry, a text kept once while it
// stays the same.
std::vector<std::string> DigitsShown(const MemoryFixture& m) {
  const std::string question = " Enter the Memory Ch# (01 - 99) -->";
  std::vector<std::string> shown;
  for (const auto& screen : m.screens) {
    if (screen[18].compare(14, question.size(), question) != 0) continue;
    const std::string digits = screen[18].substr(54, 2);
    if (shown.empty() || shown.back() != digits) shown.push_back(digits);
  }
  return shown;
}

TEST(ChannelEntry, DigitsShowAtColumns55And56AndTheEditingKeysTakeThemBack) {
  struct Case {
    std::string keys;  // typed at the go-to entry
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"45", {"  ", "4 ", "45"}},
      {"45\b\b", {"  ", "4 ", "45", "4 ", "  "}},
      {"4\b7", {"  ", "4 ", "  ", "7 "}},
      // Backspace, blank, backspace at the cursor (column 56) rubs out column 55, while the
      // entry keeps the 4 and gives channel 45.
      {"4\x7f"
       "5",
       {"  ", "4 ", "  ", " 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MemoryFixture m;
    m.RunMenu("g" + c.keys + kEsc + kEsc);
    EXPECT_EQ(DigitsShown(m), c.shown);
  }
}

TEST(ChannelEntry, PromptsAndChannelDigitsAreSpokenOnlyInVoiceMode) {
  struct Case {
    SoundMode sound_mode;
    std::string keys;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {SoundMode::kBeep, "g07\r", {}},
      {SoundMode::kOff, "w12\r", {}},
      {SoundMode::kVoice, "g07\r", {"vplay cmem /q", "vplay sch /q", "vplay 0 /q", "vplay 7 /q"}},
      {SoundMode::kVoice, "g7\r", {"vplay cmem /q", "vplay sch /q", "vplay 0 /q", "vplay 7 /q"}},
      {SoundMode::kVoice, "w42\r", {"vplay wmem /q", "vplay wch /q", "vplay 4 /q", "vplay 2 /q"}},
      // The question is spoken; nothing follows when the entry is left.
      {SoundMode::kVoice, "g" + kEsc, {"vplay cmem /q"}},
      // The view has no prompt.
      {SoundMode::kVoice, "v07\r" + kEsc, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MemoryFixture m;
    m.s.t.RecordVoicePrompts();
    m.s.session.settings.sound_mode = c.sound_mode;
    m.RunMenu(c.keys + kEsc);
    EXPECT_EQ(m.s.t.voice_lines, c.lines);
  }
}

TEST(MemoryMenu, FileKeysComeBackToTheMenuWhenTheNameIsNotGiven) {
  for (const std::string key : {"S", "p", "B", "d"}) {
    SCOPED_TRACE(key);
    MemoryFixture m;
    // A memory file to list, so the listing has something to show.
    m.s.t.WriteFile("OLD.MEM", "");
    m.RunMenu(key + kEsc + kEsc);
    EXPECT_EQ(m.Commands(), (std::vector<std::string>{kMenuFrame, kMenuFrame}));
    EXPECT_EQ(m.Beeps(), 0);
    EXPECT_TRUE(m.s.t.FileExists("OLD.MEM"));
  }
}

TEST(MemoryMenu, DeleteAsksAgainAfterABadNameUntilAFileGoes) {
  MemoryFixture m;
  m.s.t.WriteFile("KEEP.MEM", std::string(3555, '1'));
  m.s.t.WriteFile("GONE.MEM", std::string(490, '1'));
  // A name without a file is refused, then a real one goes without a word and the menu is back.
  m.RunMenu("dnone\rgone\r" + kEsc);
  EXPECT_FALSE(m.s.t.FileExists("GONE.MEM"));
  EXPECT_FALSE(m.s.t.FileExists("NONE.MEM"));
  EXPECT_TRUE(m.s.t.FileExists("KEEP.MEM"));
  EXPECT_EQ(m.Commands(), (std::vector<std::string>{kMenuFrame, kMenuFrame}));
}

TEST(MemoryMenu, FailuresAreLeftToTheErrorHandler) {
  MemoryFixture m;
  m.s.radio.FailReads(57);
  m.Type(kEsc);
  EXPECT_THROW(MemoryFunctions(m.s.session), DeviceError);
}

TEST(MemoryMenu, TheMainLoopRunsItWithM) {
  StationFixture s;
  s.WriteConfig("1");
  s.Type("\r");
  double at_s = 1;
  for (const char key : std::string("Mg7\r") + kEsc + "Qy") {
    s.t.frontend.PushAt(at_s += 1, CharKey(key));
  }
  s.RunProgram();
  EXPECT_EQ(s.CommandFrames(),
            (std::vector<std::string>{kMenuFrame, "00 00 00 07 02", kMenuFrame}));
}

}  // namespace
}  // namespace pelmo
