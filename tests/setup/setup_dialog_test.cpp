/*
 * Runs the set-up dialog against a simulated station and checks what it leaves on the screen, in
 * VOLK.CFG, on the speaker and in the session. Keys are queued before a run starts, some of them
 * at set times, and the checks follow once the dialog has returned or thrown. The first group of
 * tests calls the dialog directly through RunDialog, or bare where a failed write is expected; the
 * second goes through the title screen with RunFromTitle, to see which settings the start-up then
 * uses. Each run gets a fresh StationFixture, so files, beeps and opened ports never carry over.
 */
#include "setup/setup_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/key_press.h"
#include "tests/setup/file_size_limit.h"
#include "tests/support/station_fixture.h"

namespace pelmo {
namespace {

// A text the dialog writes at a fixed place.
struct Shown {
  // Rows and columns count from 1, as on the PC screen: {10, 42, "94 "} covers columns 42 to 44 of
  // the tenth row.
  int row;
  int col;
  std::string text;
};

// The fields are port, meter value, voice and SAM. The first three differ from the answers 1, 3, N
// that many tests type, so a file rewritten by mistake shows up in the comparison.
const std::string kOldConfig = "\"2\",\"5\",\"Y\",\"N\"\r\n";
const std::string kBlankRow(80, ' ');

// Columns start at 1 and string indexes at 0, hence the col - 1: column 42 with length 3 reads
// indexes 41 to 43. A length that runs past the right edge gives a shorter string, which then
// fails the comparison.
std::string TextAt(const TestConsole& t, int row, int col, size_t length) {
  return t.Row(row).substr(static_cast<size_t>(col - 1), length);
}

// How a run of the dialog on its own ended.
struct DialogRun {
  // Empty when the dialog returned normally, as after Y or N at the save question; filled when ESC
  // or Q ended the program.
  std::optional<ProgramEnd> end;
  // The dialog still waited after the keys of the test: it was ended by a late ESC.
  bool ran_on = false;
};

// Types the keys, then runs the dialog until it returns or ends the program. A dialog that would
// wait on for more keys is ended by an ESC long after them, so that the test fails instead of
// hanging.
DialogRun RunDialog(StationFixture& s, std::string_view keys) {
  constexpr double kGiveUpSeconds = 600;
  s.Type(keys);
  // Must be queued in every run, because ran_on is worked out from whether this key was used up.
  s.t.frontend.PushAt(kGiveUpSeconds, CharKey(kEsc.ch()));
  DialogRun run;
  try {
    SetupDialog(s.session);
  } catch (const ProgramEnd& end) {
    run.end = end;
  }
  // The late ESC is the last key in the queue, so an empty queue means the dialog got as far as
  // taking it. A dialog that ended on the test's own keys leaves at least that one behind. Check
  // this before end, since the late ESC ends the program just as a typed one does.
  run.ran_on = s.t.frontend.keys_left() == 0;
  return run;
}

TEST(SetupDialog, ShowsItsTextsTheCurrentSettingsAndTheAnswersWhiteOnBlue) {
  StationFixture s;
  s.t.WriteFile("VOLK.CFG", kOldConfig);
  // One key for each question in turn: port 1, meter 3, voice N, SAM N, and N to leave without
  // saving. The current settings on rows 4 to 7 therefore still come from the old file.
  const DialogRun run = RunDialog(s, "13NNN");
  ASSERT_FALSE(run.ran_on);
  ASSERT_FALSE(run.end.has_value());

  const std::vector<Shown> texts = {
      {1, 25, "* Pelmo C.A.T. *  FT-1000  Control"},
      {2, 7, "***************************** Set-Up ******************************"},
      {3, 5, "Current settings: "},
      {4, 5, "Com = 2"},
      {5, 5, "Meter Reset Value = 5"},
      {6, 5, "Voice Option = Y"},
      {7, 5, "SAM Database = N"},
      {9, 5, "Enter Com Port (1 or 2) = 1"},
      {10, 5, "Meter Reset Timer Value ( 1 to 8 ) ? 3"},
      {12, 1, "If You have a Sound Blaster and have placed the files VPLAY.exe or VOCPLAY.exe"},
      {13, 1, "in this directory, You have a Voice option."},
      {14, 1, "(if using VOCPLAY.exe rename it to VPLAY.exe after you copy it to ZORA dir.)"},
      {15, 1, "Use voice option ( Y , N or T (for Test)) ? N"},
      {17, 1, "Do You Have SAM Call Database  ( Y or N ) ?    N"},
      {21, 12, "Save New Settings -  Y , N ,  R -Redo from start   Q -Quit  ? "},
      {25, 21, " PRESS ESC AT ANY TIME TO RETURN TO DOS "},
  };
  // Compares whole rows, so a stray character anywhere fails, also on rows without an entry, such
  // as 8 or 11, which must be blank.
  for (int row = 1; row <= 25; ++row) {
    std::string expected = kBlankRow;
    for (const Shown& text : texts) {
      if (text.row == row) {
        // Overwrites as many cells as the text is long, which keeps the row at 80 characters; an
        // insert would push the rest to the right.
        expected.replace(static_cast<size_t>(text.col - 1), text.text.size(), text.text);
      }
    }
    EXPECT_EQ(s.t.Row(row), expected) << "row " << row;
  }
  EXPECT_EQ(s.t.console.screen().mode(), ScreenMode::kText);
  // Samples one written cell and two blank ones, the last in the bottom right corner, so the
  // colours must cover the background and not just the texts.
  for (const Shown& cell : {Shown{1, 25, "*"}, Shown{24, 1, " "}, Shown{25, 80, " "}}) {
    EXPECT_EQ(TextAt(s.t, cell.row, cell.col, 1), cell.text) << cell.row << "," << cell.col;
    EXPECT_EQ(s.t.console.screen().CellAt(cell.row, cell.col).fg, 15) << cell.row;
    EXPECT_EQ(s.t.console.screen().CellAt(cell.row, cell.col).bg, 1) << cell.row;
  }
}

TEST(SetupDialog, KeySequencesShowTheirKeysBeepAtWrongOnesAndWriteOnlyOnY) {
  struct Case {
    const char* name;
    // No value means that VOLK.CFG does not exist, while an empty string makes an empty file; both
    // have a case.
    std::optional<std::string> old_file;
    std::string keys;
    // Only these cells are compared. The blank that ends many of the texts matters: it proves that
    // nothing was written behind the answer. In the first case the rejected 3 would otherwise
    // stand where the 1 is expected.
    std::vector<Shown> shown;
    // One for each rejected key: the meter case with tab, Enter, backspace and DEL gives 4. T at
    // the voice question is accepted and gives none.
    int beeps;
    std::vector<std::string> voice_lines;
    std::optional<std::string> file_after;  // VOLK.CFG at the end; nullopt: there is none
    bool ends_program;
  };
  const std::string blanks = "        ";
  // Keys answer port, meter, voice, SAM and save in that order, with rejected keys in between:
  // "28nyy" gives 2, 8, N, Y and then saves. At the meter question each key takes the next cell
  // from column 42, so four control keys fill 42 to 45 and the 3 lands in 46. The literal after
  // \x7f is split because the 3 would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"a wrong port key beeps and only the answer shows",
       kOldConfig,
       "313NNN",
       {{9, 5, "Enter Com Port (1 or 2) = 1 "}},
       1,
       {},
       kOldConfig,
       false},
      {"every meter key shows, the wrong one too",
       kOldConfig,
       "194NNN",
       {{10, 42, "94 "}},
       1,
       {},
       kOldConfig,
       false},
      {"control keys at the meter show as blank cells and move nothing",
       kOldConfig,
       "1\t\r\b\x7f"
       "3NNN",
       {{10, 1, "    Meter Reset Timer Value ( 1 to 8 ) ?     3 "}, {11, 1, kBlankRow}},
       4,
       {},
       kOldConfig,
       false},
      {"T plays the test prompt and asks again",
       kOldConfig,
       "13tnNN",
       {{15, 45, "N "}},
       0,
       {"vplay test /q"},
       kOldConfig,
       false},
      {"wrong voice and SAM keys beep",
       kOldConfig,
       "13xNzNN",
       {{15, 45, "N "}, {17, 48, "N "}},
       2,
       {},
       kOldConfig,
       false},
      {"lower-case answers are stored in upper case",
       kOldConfig,
       "28nyy",
       {{15, 45, "N"}, {17, 48, "Y"}},
       0,
       {},
       "\"2\",\"8\",\"N\",\"Y\"\r\n",
       false},
      {"N at the save question leaves the file byte for byte",
       "2,5,Y,N\nsecond line",
       "13NNn",
       {{4, 5, "Com = 2 "}, {7, 5, "SAM Database = N "}},
       0,
       {},
       "2,5,Y,N\nsecond line",
       false},
      {"a wrong key at the save question beeps",
       kOldConfig,
       "13NNxN",
       {},
       1,
       {},
       kOldConfig,
       false},
      {"no VOLK.CFG: blanks behind the labels, and Y writes one",
       std::nullopt,
       "13NNY",
       {{4, 5, "Com = " + blanks},
        {5, 5, "Meter Reset Value = " + blanks},
        {6, 5, "Voice Option = " + blanks},
        {7, 5, "SAM Database = " + blanks}},
       0,
       {},
       "\"1\",\"3\",\"N\",\"N\"\r\n",
       false},
      {"an empty VOLK.CFG shows blanks",
       "",
       "13NNY",
       {{4, 5, "Com = " + blanks}, {7, 5, "SAM Database = " + blanks}},
       0,
       {},
       "\"1\",\"3\",\"N\",\"N\"\r\n",
       false},
      {"a short VOLK.CFG shows what it has and blanks for the rest",
       "\"2\"\r\n",
       "13NNY",
       {{4, 5, "Com = 2 "}, {5, 5, "Meter Reset Value = " + blanks}},
       0,
       {},
       "\"1\",\"3\",\"N\",\"N\"\r\n",
       false},
      {"control characters of a hand-made file show as blanks",
       "\"\b \b1\",\"3\x1b[2J\",\"Y\",\"N\"\r\n",
       "13NNN",
       {{4, 5, "Com =    1 "}, {5, 5, "Meter Reset Value = 3 [2J "}},
       0,
       {},
       "\"\b \b1\",\"3\x1b[2J\",\"Y\",\"N\"\r\n",
       false},
      {"R starts again, showing the saved settings",
       kOldConfig,
       "18NYr\x1b",
       {{4, 5, "Com = 2 "},
        {5, 5, "Meter Reset Value = 5 "},
        {6, 5, "Voice Option = Y "},
        {7, 5, "SAM Database = N "},
        {9, 5, "Enter Com Port (1 or 2) =  "},
        {10, 1, kBlankRow},
        {21, 1, kBlankRow}},
       0,
       {},
       kOldConfig,
       true},
      {"ESC at the port question", kOldConfig, "\x1b", {}, 0, {}, kOldConfig, true},
      {"ESC at the meter question shows as a blank and ends",
       kOldConfig,
       "19\x1b",
       {{10, 42, "9  "}},
       1,
       {},
       kOldConfig,
       true},
      {"ESC at the voice question", kOldConfig, "13\x1b", {}, 0, {}, kOldConfig, true},
      {"ESC at the SAM question", kOldConfig, "13N\x1b", {}, 0, {}, kOldConfig, true},
      {"ESC at the save question", kOldConfig, "13NY\x1b", {}, 0, {}, kOldConfig, true},
      {"q at the save question", kOldConfig, "13NYq", {}, 0, {}, kOldConfig, true},
      {"Q at the save question, no file written",
       std::nullopt,
       "13NYQ",
       {},
       0,
       {},
       std::nullopt,
       true},
  };
  for (const Case& c : cases) {
    StationFixture s;
    s.t.RecordVoicePrompts();
    if (c.old_file) s.t.WriteFile("VOLK.CFG", *c.old_file);
    const DialogRun run = RunDialog(s, c.keys);

    // An ASSERT, since the late ESC would also set run.end and make the checks below misleading.
    // It leaves the whole test, so later cases do not run after such a failure.
    ASSERT_FALSE(run.ran_on) << c.name;
    EXPECT_EQ(run.end.has_value(), c.ends_program) << c.name;
    if (run.end) {
      EXPECT_EQ(run.end->exit_code, 0) << c.name;
      EXPECT_EQ(run.end->message, "") << c.name;
    }
    for (const Shown& shown : c.shown) {
      EXPECT_EQ(TextAt(s.t, shown.row, shown.col, shown.text.size()), shown.text)
          << c.name << ", row " << shown.row;
    }
    EXPECT_EQ(s.t.speaker.beeps(), c.beeps) << c.name;
    EXPECT_EQ(s.t.voice_lines, c.voice_lines) << c.name;
    // Existence is checked apart from the content, so that a file written where none should be is
    // caught as well.
    EXPECT_EQ(s.t.FileExists("VOLK.CFG"), c.file_after.has_value()) << c.name;
    if (c.file_after) {
      EXPECT_EQ(s.t.ReadFile("VOLK.CFG"), *c.file_after) << c.name;
    }
    EXPECT_EQ(s.t.TemporaryFiles(), std::vector<std::string>{}) << c.name;
    // The dialog keeps its answers to itself: start-up reads them from the file.
    EXPECT_EQ(s.session.settings.config.com_port, "") << c.name;
    EXPECT_TRUE(s.radio.opened_names().empty()) << c.name;
  }
}

TEST(SetupDialog, TShowsAtColumn45WhileTheTestPromptPlaysAndTheNextKeyReplacesIt) {
  StationFixture s;
  std::vector<std::string> shown_while_playing;
  // Looks at the screen from inside the player command, the one moment when the T can be seen;
  // after the run the next answer has replaced it. Columns 44 to 46 are read to show blanks on
  // both sides.
  s.t.console.RegisterBuiltinCommand("vplay", [&](std::span<const std::string> args) {
    std::string line = "vplay";
    // Leaves out the first element, as the line already starts with the command's name.
    for (const std::string& arg : args.subspan(1)) line += " " + arg;
    shown_while_playing.push_back(line + " | " + TextAt(s.t, 15, 44, 3));
    return 0;
  });
  // In the sound option Off, which the test prompt does not ask about.
  s.session.settings.sound_mode = SoundMode::kOff;
  const DialogRun run = RunDialog(s, "13tTyNN");
  ASSERT_FALSE(run.ran_on);

  // Two entries, because t and T each play the prompt and ask again; the lower-case t shows as T
  // too.
  EXPECT_EQ(shown_while_playing,
            (std::vector<std::string>{"vplay test /q |  T ", "vplay test /q |  T "}));
  EXPECT_EQ(TextAt(s.t, 15, 44, 3), " Y ");
  EXPECT_EQ(s.t.speaker.beeps(), 0);
}

// N typed while the test prompt still plays answers the voice question once the prompt is over.
TEST(SetupDialog, AnAnswerTypedWhileTheTestPromptPlaysIsTakenAfterIt) {
  StationFixture s;
  s.t.UseVoicePlayer();
  s.t.SilentPrompt("TEST", 1.0);
  s.t.WriteFile("VOLK.CFG", kOldConfig);
  s.Type("13T");
  // Falls within the prompt, which starts after the three keys typed at once and lasts 1.0. If
  // this N were lost, the N at 5.0 would answer the voice question and the Y at 6.0 the call-book
  // one, leaving the save question to the late ESC and setting ran_on.
  s.t.frontend.PushAt(0.6, CharKey('N'));
  s.t.frontend.PushAt(5.0, CharKey('N'));  // the call-book question
  s.t.frontend.PushAt(6.0, CharKey('Y'));  // save
  const DialogRun run = RunDialog(s, "");
  ASSERT_FALSE(run.ran_on);
  EXPECT_EQ(TextAt(s.t, 15, 45, 1), "N");
  EXPECT_EQ(s.t.ReadFile("VOLK.CFG"), "\"1\",\"3\",\"N\",\"N\"\r\n");
  EXPECT_EQ(s.t.speaker.beeps(), 0);
}

TEST(SetupDialog, AWriteThatFailsGoesToTheErrorHandlerWithTheOldFileUntouched) {
  StationFixture s;
  s.t.WriteFile("VOLK.CFG", kOldConfig);
  s.Type("13NNY");
  std::optional<int> number;
  {
    // Eight bytes hold less than half of the 17-byte line, so the write must fail. The old file is
    // written before the limit starts, as it would not fit either, and the block lifts the limit
    // before the checks.
    const FileSizeLimit disk_fills_up(8);
    try {
      SetupDialog(s.session);
    } catch (const DeviceError& e) {
      number = e.number();
    }
  }
  EXPECT_EQ(number, kErrDiskFull);
  EXPECT_EQ(s.t.ReadFile("VOLK.CFG"), kOldConfig);
  EXPECT_EQ(s.t.TemporaryFiles(), std::vector<std::string>{});
}

// ---- Through the whole program ----

// What a run of the program from the title screen came to.
struct ProgramRun {
  ProgramEnd end;
  // Stays true once the main screen has been seen, even though later screens replace it before the
  // program ends.
  bool main_screen_seen = false;
};

// Types the keys at the title screen; a program that reaches the main loop is quit (Q, y) half a
// minute later, once the main screen shows the radio.
ProgramRun RunFromTitle(StationFixture& s, std::string_view keys) {
  constexpr double kQuitAtSeconds = 30;
  ProgramRun run;
  // Holds a reference to the local run, so it must be cleared before this function returns; the
  // fixture outlives run.
  s.probe = [&] {
    // The main menu's title and the radio's main frequency.
    run.main_screen_seen |=
        TextAt(s.t, 10, 52, 22) == "     MAIN  MENU       " && TextAt(s.t, 3, 15, 9) == "14.250.00";
  };
  s.t.RecordVoicePrompts();
  s.Type(keys);
  // Queued in every run, also when the program ends in the dialog; both keys then stay unread,
  // which the ESC and Q test counts on.
  s.t.frontend.PushAt(kQuitAtSeconds, CharKey('Q'));
  s.t.frontend.PushAt(kQuitAtSeconds, CharKey('y'));
  run.end = s.RunProgram();
  s.probe = nullptr;
  return run;
}

TEST(SetupFromTheTitle, TheSavedSettingsTakeEffectAtOnceOnAnEmptyStationDirectory) {
  struct Case {
    std::string keys;
    std::string file;
    std::string port;
  };
  // Each case picks another port, to show that the answer just saved decides the device: 1 opens
  // ttyS0 and 2 opens ttyS1. The second case also types its letters in lower case.
  const Case cases[] = {
      {"S13NNY", "\"1\",\"3\",\"N\",\"N\"\r\n", "/dev/ttyS0"},
      {"s28yny", "\"2\",\"8\",\"Y\",\"N\"\r\n", "/dev/ttyS1"},
  };
  for (const Case& c : cases) {
    StationFixture s;
    const ProgramRun run = RunFromTitle(s, c.keys);

    EXPECT_EQ(run.end.exit_code, 0) << c.keys << ": " << run.end.message;
    EXPECT_EQ(s.t.ReadFile("VOLK.CFG"), c.file) << c.keys;
    // Exactly one name: no port is opened with other settings before or after the dialog.
    EXPECT_EQ(s.radio.opened_names(), std::vector<std::string>{c.port}) << c.keys;
    EXPECT_TRUE(run.main_screen_seen) << c.keys;
  }
}

TEST(SetupFromTheTitle, NOrAFailedWriteLeavesTheOldSettingsForTheStartUp) {
  struct Case {
    const char* name;
    std::string keys;
    bool disk_full;
  };
  const Case cases[] = {
      {"N at the save question", "S13NNN", false},
      // The error handler shows the error and runs the title again; Enter then goes on.
      {"a full disk at Y", "S13NNY\r", true},
  };
  for (const Case& c : cases) {
    StationFixture s;
    s.t.WriteFile("VOLK.CFG", kOldConfig);
    // An optional, because only one case needs the limit and FileSizeLimit cannot be copied;
    // emplace builds it in place. It must come after WriteFile, whose 17 bytes would exceed it.
    std::optional<FileSizeLimit> disk_fills_up;
    if (c.disk_full) disk_fills_up.emplace(8);
    const ProgramRun run = RunFromTitle(s, c.keys);
    // Lifts the limit before the checks and before the next case writes its own old file.
    disk_fills_up.reset();

    EXPECT_EQ(run.end.exit_code, 0) << c.name << ": " << run.end.message;
    EXPECT_EQ(s.t.ReadFile("VOLK.CFG"), kOldConfig) << c.name;
    EXPECT_EQ(s.t.TemporaryFiles(), std::vector<std::string>{}) << c.name;
    // The old file says port 2 and the keys say port 1, so /dev/ttyS0 here would mean that the
    // unsaved answers had reached the start-up.
    EXPECT_EQ(s.radio.opened_names(), std::vector<std::string>{"/dev/ttyS1"}) << c.name;
    EXPECT_TRUE(run.main_screen_seen) << c.name;
  }
}

TEST(SetupFromTheTitle, EscOrQEndsTheProgramBeforeAnyPortIsOpened) {
  // Leaves at each question in turn: port, meter, voice, SAM and save, the last by ESC and by q.
  // The directory starts without VOLK.CFG, so a file found afterwards could only come from this
  // run.
  for (const std::string keys : {"S\x1b", "S1\x1b", "s13\x1b", "S13N\x1b", "S13NY\x1b", "S13NYq"}) {
    StationFixture s;
    const ProgramRun run = RunFromTitle(s, keys);

    EXPECT_EQ(run.end.exit_code, 0) << keys;
    EXPECT_EQ(run.end.message, "") << keys;
    EXPECT_FALSE(s.t.FileExists("VOLK.CFG")) << keys;
    EXPECT_TRUE(s.radio.opened_names().empty()) << keys;
    EXPECT_TRUE(s.radio.frames().empty()) << keys;
    // Ended on the dialog's own key: the Q and y meant for a main loop are still waiting.
    EXPECT_EQ(s.t.frontend.keys_left(), 2u) << keys;
  }
}

}  // namespace
}  // namespace pelmo
