#include "memory/memory_file_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_error.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

// A memory file as the save writes it has 99 lines; these tests need only its length.
const std::string kLongFile(3555, '0');
const std::string kBadName = " ******* BAD FILE NAME  ********";

// The memory functions' file screens on a blank main screen, on COM1 of a scripted radio. Keys
// come one by one at the program's pace (the PC's type-ahead buffer holds only 16), and every
// screen shown is kept, also where the program waits without polling.
class FileScreens {
 public:
  FileScreens() {
    s.OpenLinkOnBlankScreen();
    s.session.settings.meter_reset_limit = 30;
    s.t.frontend.on_present = [this](const ScreenModel&) {
      std::vector<std::string> rows;
      for (int row = 1; row <= 25; ++row) rows.push_back(s.t.Row(row));
      if (screens.empty() || screens.back() != rows) screens.push_back(rows);
    };
  }

  void TypePaced(std::string_view keys) {
    for (const char key : keys) {
      next_key_s_ += kKeyGapS;
      s.t.frontend.PushAt(next_key_s_, CharKey(key));
    }
  }
  std::optional<std::string> Choose(std::string_view keys) {
    TypePaced(keys);
    return ChooseMemoryFile(memory);
  }
  bool Seen(int row, int col, std::string_view text) const {
    return std::any_of(screens.begin(), screens.end(), [&](const std::vector<std::string>& rows) {
      return rows[row - 1].compare(col - 1, text.size(), text) == 0;
    });
  }

  StationFixture s;
  MemoryState memory{s.session};
  std::vector<std::vector<std::string>> screens;

 private:
  static constexpr double kKeyGapS = 0.5;
  double next_key_s_ = 0;
};

TEST(ChooseMemoryFile, ListsTheMemoryFilesAndAsksForTheName) {
  FileScreens f;
  f.s.t.WriteFile("DX.MEM", kLongFile);
  f.s.t.WriteFile("QRP.MEM", kLongFile);
  f.s.t.WriteFile("TWENTY.SCF", "x");
  f.s.session.dummy_files_made = true;
  EXPECT_EQ(f.Choose("dx\r"), "DX.MEM");
  EXPECT_FALSE(f.s.session.dummy_files_made);
  EXPECT_TRUE(f.Seen(15, 1, "DX.MEM          QRP.MEM         "));
  EXPECT_NE(f.s.t.Row(16).find(" Bytes free"), std::string::npos);
  EXPECT_TRUE(f.Seen(13, 5, "Enter File Name (without extention) > DX      "));
  // The main display stays live: the entry polls on the memory functions' own state.
  EXPECT_GE(f.s.radio.FramesWithOpcode(opcode::kReadMeter).size(), 3u);
  EXPECT_EQ(f.s.session.poll.freq_text, "");
  EXPECT_EQ(f.memory.poll.freq_text, " 14.25");
}

TEST(ChooseMemoryFile, NameKeysFollowThePositionRules) {
  struct Case {
    std::string_view keys;
    std::optional<std::string> name;
    int beeps;
    std::string_view columns_43_to_50;  // at the end
  };
  const Case cases[] = {
      {"abc\r", "ABC.MEM", 0, "ABC     "},
      // A name cannot be empty: Enter and Backspace only beep at the first position.
      {"\r\b1\r", "1.MEM", 2, "1       "},
      {"a_-9\r", "A_-9.MEM", 0, "A_-9    "},
      {"a.* \r", "A.MEM", 3, "A       "},
      // Backspace removes exactly the character before it, on the screen and in the name.
      {"abcdefgh\bx\r", "ABCDEFGX.MEM", 0, "ABCDEFGX"},
      {"abcdefg\bxy\r", "ABCDEFXY.MEM", 0, "ABCDEFXY"},
      {"ab\b\bz\r", "Z.MEM", 0, "Z       "},
      // After the eighth only Enter, Backspace and ESC are taken; a ninth is never taken.
      {"abcdefghij.\r", "ABCDEFGH.MEM", 3, "ABCDEFGH"},
      // ESC goes back to the menu at every position.
      {"\x1b", std::nullopt, 0, "        "},
      {"ab\x1b", std::nullopt, 0, "AB      "},
      {"abcdefgh\x1b", std::nullopt, 0, "ABCDEFGH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    FileScreens f;
    f.s.t.WriteFile("OLD.MEM", kLongFile);
    EXPECT_EQ(f.Choose(c.keys), c.name);
    EXPECT_EQ(f.s.t.frontend.keys_left(), 0u);
    EXPECT_EQ(f.s.t.speaker.beeps(), c.beeps);
    EXPECT_EQ(f.s.t.Row(13).substr(42, 8), c.columns_43_to_50);
  }
}

TEST(ChooseMemoryFile, WithNoMemoryFileTheListingFailsForTheErrorHandler) {
  FileScreens f;
  f.s.t.WriteFile("TWENTY.SCF", "x");
  f.s.session.dummy_files_made = true;
  try {
    ChooseMemoryFile(f.memory);
    ADD_FAILURE() << "the listing found a file";
  } catch (const DeviceError& error) {
    EXPECT_EQ(error.number(), 53);
  }
  EXPECT_FALSE(f.s.session.dummy_files_made);
}

TEST(DeleteMemoryFile, TakesOnlyFilesOf490BytesOrMore) {
  struct Case {
    std::string_view what;
    std::optional<size_t> size;  // nothing: no such file
    bool deleted_as_memory_file;
  };
  const Case cases[] = {
      {"missing", std::nullopt, false}, {"empty placeholder", 0, false}, {"short", 489, false},
      {"just long enough", 490, true},  {"saved", 3555, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileScreens f;
    f.s.t.WriteFile("KEEP.MEM", kLongFile);
    if (c.size) f.s.t.WriteFile("GONE.MEM", std::string(*c.size, '1'));
    EXPECT_EQ(DeleteMemoryFile(f.memory, "GONE.MEM"), c.deleted_as_memory_file);
    // Whichever way, no file of that name is left, and no other file is touched.
    EXPECT_FALSE(f.s.t.FileExists("GONE.MEM"));
    EXPECT_EQ(f.s.t.ReadFile("KEEP.MEM"), kLongFile);
    EXPECT_EQ(f.Seen(20, 24, kBadName), !c.deleted_as_memory_file);
    if (c.deleted_as_memory_file) {
      // Removed without a word: not even the lower area is cleared.
      EXPECT_TRUE(f.s.t.speaker.tones_only().empty());
    } else {
      // The refusal stands for its pause and leaves an empty lower area for the name prompt.
      EXPECT_GE(f.s.t.clock.MonotonicSeconds(), 2.1);
      for (int row = 13; row <= 25; ++row) EXPECT_EQ(f.s.t.Row(row), std::string(80, ' '));
      EXPECT_EQ(f.s.t.speaker.tones_only().size(), 4u);
    }
  }
}

}  // namespace
}  // namespace pelmo
