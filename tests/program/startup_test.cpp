/*
 * Follows the program from its title screen through the configuration file to the first frames
 * sent to the radio. The title and configuration tests call the single functions directly, while
 * the start-up tests run the whole program on a StationFixture. Such a test must write the
 * configuration and queue its keys before RunProgram, which returns only when the program has
 * ended; the frames, ports, beeps and end message are examined afterwards.
 */
#include "program/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/config_file.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

// ---- The title screen ----

TEST(TitleScreen, ShowsTheThreeTextsAtTheirCellsOnThePlainTextScreen) {
  TestConsole t;
  ShowTitleScreen(t.console);
  EXPECT_EQ(t.console.screen().mode(), ScreenMode::kText);
  struct Case {
    int row;
    int col;
    std::string text;
  };
  const Case cases[] = {
      {8, 23, " PELMO - C.A.T.  System Control v1.0b"},
      {11, 31, " Yeasu FT - 1000/&D "},
      {20, 17, " Press   S   to Set-Up   or   Enter  to Continue "},
  };
  for (const Case& c : cases) {
    // Columns count from 1 and the string from 0, so col - 2 is the cell just before the text. For
    // column 23 the slice starts at index 21, and the two extra characters check for a blank on
    // either side.
    EXPECT_EQ(t.Row(c.row).substr(static_cast<size_t>(c.col - 2), c.text.size() + 2),
              " " + c.text + " ");
  }
  // Dark blue on white, the whole screen.
  EXPECT_EQ(t.console.screen().CellAt(8, 24).fg, 1);
  EXPECT_EQ(t.console.screen().CellAt(8, 24).bg, 15);
  // A corner far from any text shows that the background covers more than the written cells.
  EXPECT_EQ(t.console.screen().CellAt(1, 1).bg, 15);
}

TEST(TitleScreen, WrongKeysBeepExtendedKeysAreSilentAndEnterGoesOn) {
  StationFixture s;
  TestConsole& t = s.t;
  t.frontend.PushText("x");
  t.frontend.Push(ExtendedKey(scan::kIns));
  t.frontend.Push(ExtendedKey(scan::kUp, kShiftNumLock));
  t.frontend.PushText("7\r");
  TitleKeyWait(s.session);
  // The x and the 7 beep; Ins and Up do not, even with a shift state set.
  EXPECT_EQ(t.speaker.beeps(), 2);
  // Counts every recorded sound, so an extended key that made some other noise than a beep would
  // fail here.
  EXPECT_EQ(t.speaker.sounds.size(), 2u);
  EXPECT_EQ(t.frontend.keys_left(), 0u);
}

TEST(TitleScreen, SInEitherCaseOpensTheSetUpAndThenGoesOn) {
  for (const char* keys : {"S", "s"}) {
    StationFixture s;
    TestConsole& t = s.t;
    ShowTitleScreen(t.console);
    // The set-up dialog takes its four answers and N (nothing saved); Enter stays for what
    // follows the title.
    t.frontend.PushText(std::string(keys) + "13NNN\r");
    TitleKeyWait(s.session);
    EXPECT_EQ(t.speaker.beeps(), 0) << keys;
    EXPECT_EQ(t.Row(8).find("PELMO - C.A.T."), std::string::npos) << keys;
    EXPECT_NE(t.console.screen().Dump().find("Set-Up"), std::string::npos) << keys;
    // The Enter is still queued, which proves that the title wait returns straight after the
    // set-up and does not ask for a further key.
    EXPECT_EQ(t.console.PollKey(), kEnter) << keys;
  }
}

// ---- The configuration file ----

TEST(ConfigFile, ParsesTheFirstFourFieldsQuotedOrBare) {
  struct Case {
    std::string line;
    ConfigFields fields;
  };
  // Blanks around a field are dropped, fields that are absent come back empty, and a fifth field
  // is ignored. An empty quoted field keeps its place, so the fields after it do not shift.
  const Case cases[] = {
      {R"("1","3","Y","N")", {"1", "3", "Y", "N"}},
      {"2,8,N,Y", {"2", "8", "N", "Y"}},
      {R"(  "1",  5 , "N","N")", {"1", "5", "N", "N"}},
      {R"("1","3")", {"1", "3", "", ""}},
      {"", {"", "", "", ""}},
      {R"("1","3","Y","N","extra")", {"1", "3", "Y", "N"}},
      {R"("","4","","N")", {"", "4", "", "N"}},
  };
  for (const Case& c : cases) {
    const ConfigFields got = ParseConfigLine(c.line);
    EXPECT_EQ(got.com_port, c.fields.com_port) << c.line;
    EXPECT_EQ(got.meter_reset, c.fields.meter_reset) << c.line;
    EXPECT_EQ(got.voice, c.fields.voice) << c.line;
    EXPECT_EQ(got.sam, c.fields.sam) << c.line;
  }
}

TEST(ConfigFile, TheMeterResetIsTheNumberAtTheFrontOfItsText) {
  struct Case {
    std::string text;
    double value;
  };
  // Leading blanks, a sign and a fraction are accepted and reading stops at the first character
  // that does not fit, so "3.5x" gives 3.5. Text with no number at its front, such as "Y5", gives
  // 0 rather than an error.
  const Case cases[] = {
      {"5", 5}, {"x", 0}, {"", 0}, {"  7", 7}, {"3.5x", 3.5}, {"12abc", 12}, {"-2", -2}, {"Y5", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << c.text;
}

TEST(ConfigFile, TheMeterResetLimitIsTenTimesTheSecondField) {
  struct Case {
    std::string meter_reset;
    double limit;
  };
  const Case cases[] = {{"5", 50}, {"x", 0}, {"8", 80}, {"", 0}};
  for (const Case& c : cases) {
    Settings settings;
    TakeConfiguration({"1", c.meter_reset, "Y", "N"}, settings);
    EXPECT_DOUBLE_EQ(settings.meter_reset_limit, c.limit) << c.meter_reset;
    // The field's text is kept as written, even "x", beside the limit worked out from it.
    EXPECT_EQ(settings.config.meter_reset, c.meter_reset);
    EXPECT_EQ(settings.config.voice, "Y");
    // A configured voice of "Y" only permits the voice; the mode after loading is still kBeep.
    EXPECT_EQ(settings.sound_mode, SoundMode::kBeep);
  }
}

TEST(ConfigFile, ReadsOnlyTheFirstLineAndTellsAMissingFileApart) {
  TestConsole t;
  // Must come before the first WriteFile, while the directory has no configuration yet.
  EXPECT_FALSE(ReadConfigFile(t.console).has_value());

  t.WriteFile("VOLK.CFG", "");
  const auto empty = ReadConfigFile(t.console);
  // An empty file still yields a value, with empty fields, so that start-up can report a different
  // cause than for a missing file.
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->com_port, "");

  // The first line stops after two fields. If reading ran on into the second line, voice would
  // come back as "Y" instead of empty.
  t.WriteFile("VOLK.CFG", "\"2\",\"5\"\r\n\"Y\",\"Y\"\r\n");
  const auto short_line = ReadConfigFile(t.console);
  ASSERT_TRUE(short_line.has_value());
  EXPECT_EQ(short_line->com_port, "2");
  EXPECT_EQ(short_line->meter_reset, "5");
  EXPECT_EQ(short_line->voice, "");
  // The file is closed again: it can be opened for writing.
  t.console.OpenFile(1, "VOLK.CFG", FileMode::kOutput);
  t.console.CloseFile(1);
}

// ---- Start-up against the radio ----

bool ShowsLinkError(const StationFixture& s) {
  // The link error screen is recognised by the word COMM anywhere on it, so a change to that
  // screen's wording must be matched here.
  return s.t.console.screen().Dump().find("COMM") != std::string::npos;
}

TEST(StartUp, AnIdentifiedRadioGetsTheStartCommandNext) {
  StationFixture s;
  s.WriteConfig("1");
  // Enter passes the title, Q asks to quit and y confirms, which gives the run its normal end with
  // exit code 0.
  s.Type("\rQy");
  const ProgramEnd end = s.RunProgram();

  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(s.radio.opened_names(), std::vector<std::string>{"/dev/ttyS0"});
  const auto frames = s.radio.FramesText();
  // Stops the test before frames[0] and frames[1] are read from a shorter list. Frames after these
  // two are left unchecked.
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[0], "00 00 00 00 FA");
  EXPECT_EQ(frames[1], "00 00 00 00 E8");
  EXPECT_EQ(s.radio.open_ports(), 0);
}

TEST(StartUp, ARadioThatDoesNotIdentifyItselfEndsOnTheLinkErrorScreen) {
  for (const std::array<uint8_t, 2> answer : {std::array<uint8_t, 2>{0x10, 0x01}, {0x11, 0x00}}) {
    StationFixture s;
    s.WriteConfig("1");
    // Changes two bytes of the flags the radio answers with, so that the identification fails
    // although the radio does reply.
    s.radio.state().flags[3] = answer[0];
    s.radio.state().flags[4] = answer[1];
    s.Type("\r");
    const ProgramEnd end = s.RunProgram();

    EXPECT_NE(end.exit_code, 0);
    EXPECT_TRUE(ShowsLinkError(s));
    // The identification request is the only frame allowed: the start command must not reach a
    // radio that was not recognised.
    EXPECT_EQ(s.radio.FramesText(), std::vector<std::string>{"00 00 00 00 FA"});
    EXPECT_EQ(s.radio.open_ports(), 0);
  }
}

TEST(StartUp, TheFirstCharacterOfTheComFieldChoosesThePort) {
  struct Case {
    std::string com_port;
    std::vector<std::string> opened;
    int beeps;
  };
  const Case cases[] = {
      {"1", {"/dev/ttyS0"}, 0},
      {"2", {"/dev/ttyS1"}, 0},
      {"3", {}, 1},
  };
  for (const Case& c : cases) {
    StationFixture s;
    s.WriteConfig(c.com_port);
    s.Type("\rQy");
    s.RunProgram();
    EXPECT_EQ(s.radio.opened_names(), c.opened) << c.com_port;
    EXPECT_EQ(s.t.speaker.beeps(), c.beeps) << c.com_port;
    // An empty list of opened ports doubles as the expectation that the error screen shows, as for
    // "3", which also beeps once.
    EXPECT_EQ(ShowsLinkError(s), c.opened.empty()) << c.com_port;
  }
}

TEST(StartUp, WithoutAUsableConfigurationTheLinkErrorScreenSaysWhy) {
  struct Case {
    const char* name;
    // With nullopt no file is written at all, whereas an empty string writes a file without
    // content; the two lead to different causes.
    std::optional<std::string> file;
    std::string cause;
  };
  const Case cases[] = {
      {"no file", std::nullopt, "holds no VOLK.CFG; press S on the title screen to write one"},
      {"empty file", "", "names no COM port; press S on the title screen to write one"},
      {"empty port", "\"\",\"3\",\"N\",\"N\"\r\n",
       "names no COM port; press S on the title screen to write one"},
  };
  for (const Case& c : cases) {
    StationFixture s;
    if (c.file) s.t.WriteFile("VOLK.CFG", *c.file);
    // Enter alone is enough, because the program ends by itself on the link error.
    s.Type("\r");
    const ProgramEnd end = s.RunProgram();

    EXPECT_NE(end.exit_code, 0) << c.name;
    EXPECT_TRUE(ShowsLinkError(s)) << c.name;
    EXPECT_NE(end.message.find(c.cause), std::string::npos) << c.name << ": " << end.message;
    // The message must also name the directory that was searched, whichever the cause.
    EXPECT_NE(end.message.find(s.t.dir.path().string()), std::string::npos) << c.name;
    EXPECT_EQ(s.t.speaker.beeps(), 1) << c.name;
    EXPECT_TRUE(s.radio.opened_names().empty()) << c.name;
  }
}

}  // namespace
}  // namespace pelmo
