#include "device/terminal/terminal_frontend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "device/device_error.h"
#include "device/font.h"
#include "device/terminal/ansi_renderer.h"
#include "device/terminal/cell_classifier.h"
#include "device/visible_text.h"

namespace pelmo {
namespace {

class CaptureSink : public TerminalSink {
 public:
  void Write(std::string_view bytes) override { bytes_ += bytes; }
  std::string Take() { return std::exchange(bytes_, std::string()); }

 private:
  std::string bytes_;
};

// The text that remains once colour and cursor sequences are taken out.
std::string Plain(const std::string& bytes) {
  static const std::regex kSequence("\x1b\\[[0-9;?]*[A-Za-z]");
  return std::regex_replace(bytes, kSequence, "");
}

// A terminal front-end on a pipe for its keys and a capture for its bytes, with the size and
// the time in the test's hands.
class TerminalFrontendTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(keys_), 0); }
  void TearDown() override {
    frontend_.reset();
    close(keys_[0]);
    close(keys_[1]);
  }

  TerminalFrontend& Start(bool catch_signals = false) {
    TerminalOptions options;
    options.input_fd = keys_[0];
    options.output_fd = -1;
    options.sink = &sink_;
    options.raw_mode = false;
    options.catch_signals = catch_signals;
    options.size = [this] { return size_; };
    options.now_s = [this] { return now_s_; };
    frontend_ = std::make_unique<TerminalFrontend>(options);
    return *frontend_;
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(keys_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The model after a first full frame has been shown, so that only later changes count.
  void ShowFirstFrame(TerminalFrontend& frontend) {
    frontend.Present(screen_);
    sink_.Take();
  }

  int keys_[2] = {-1, -1};
  CaptureSink sink_;
  std::optional<TerminalSize> size_ = TerminalSize{80, 25};
  double now_s_ = 100.0;
  ScreenModel screen_;
  std::unique_ptr<TerminalFrontend> frontend_;
};

TEST_F(TerminalFrontendTest, UnchangedFrameWritesNothing) {
  TerminalFrontend& frontend = Start();
  screen_.SetColor(15, 1);
  screen_.ClearScreen();
  screen_.Locate(3, 15);
  screen_.PutText("14.250.00", false);
  frontend.Present(screen_);
  EXPECT_NE(sink_.Take().find("14.250.00"), std::string::npos);
  frontend.Present(screen_);
  EXPECT_EQ(sink_.Take(), "");
  // The same text again in the same colours leaves the terminal as it is.
  screen_.Locate(3, 15);
  screen_.PutText("14.250.00", false);
  frontend.Present(screen_);
  EXPECT_EQ(sink_.Take(), "");
}

TEST_F(TerminalFrontendTest, OneChangedCellWritesOnlyThatCell) {
  TerminalFrontend& frontend = Start();
  ShowFirstFrame(frontend);
  screen_.SetColor(14, 1);
  screen_.Locate(10, 20);
  screen_.PutText("X", false);
  frontend.Present(screen_);
  EXPECT_EQ(sink_.Take(), "\x1b[10;20H\x1b[93;44mX");
}

TEST_F(TerminalFrontendTest, NearbyChangesShareOneCursorMove) {
  TerminalFrontend& frontend = Start();
  ShowFirstFrame(frontend);
  screen_.Locate(5, 1);
  screen_.PutText("A", false);
  screen_.Locate(5, 3);
  screen_.PutText("B", false);
  screen_.Locate(5, 40);
  screen_.PutText("C", false);
  screen_.Locate(6, 1);
  screen_.PutText("D", false);
  frontend.Present(screen_);
  // The blank between A and B is cheaper to write again than to jump; C is far; D is on the
  // next line.
  EXPECT_EQ(sink_.Take(), "\x1b[5H\x1b[37mA B\x1b[36CC\r\nD");
}

TEST_F(TerminalFrontendTest, CodePage437CharactersAreWrittenAsUtf8) {
  TerminalFrontend& frontend = Start();
  ShowFirstFrame(frontend);
  screen_.Locate(1, 1);
  screen_.PutText("\xC9\xCD\xBB\xB0\xDB\x82", false);
  frontend.Present(screen_);
  EXPECT_EQ(Plain(sink_.Take()), "╔═╗░█é");
}

TEST(TerminalColoursTest, EgaColoursMapToAnsiOrder) {
  struct Case {
    int ega;
    int fg;
  };
  const Case cases[] = {{0, 30},  {1, 34},  {2, 32},  {3, 36}, {4, 31},  {5, 35},
                        {6, 33},  {7, 37},  {8, 90},  {9, 94}, {10, 92}, {11, 96},
                        {12, 91}, {13, 95}, {14, 93}, {15, 97}};
  for (const Case& c : cases) {
    EXPECT_EQ(SgrForeground(c.ega), c.fg) << c.ega;
    EXPECT_EQ(SgrBackground(c.ega), c.fg + 10) << c.ega;
  }
}

// The main screen's first box with its two-pixel shadow, drawn as the program draws it.
void DrawShadowedBox(ScreenModel& screen) {
  screen.SetGraphicsMode();
  screen.SetColor(14, 1);
  screen.ClearScreen();
  screen.Locate(3, 3);
  screen.PutText("Main Freq = ", false);
  screen.SetPoint(5, 19, 4);
  screen.Draw("d58 r375 u58 l375");
  screen.SetPoint(6, 78, 8);
  screen.Draw("r375 u58 r1 d59 l375");
}

TEST(TerminalCellTest, BoxLinesBecomeBoxDrawingCharacters) {
  ScreenModel screen;
  DrawShadowedBox(screen);
  struct Case {
    int row;
    int col;
    char32_t glyph;
  };
  const Case cases[] = {
      {2, 1, U'┌'}, {2, 20, U'─'}, {2, 48, U'┐'}, {3, 1, U'│'}, {4, 48, U'│'},
      {6, 1, U'└'}, {6, 20, U'─'}, {6, 48, U'┘'}, {3, 3, U'M'}, {1, 1, U' '},
  };
  for (const Case& c : cases) {
    const TerminalCell cell = TerminalCellFor(screen, c.row, c.col);
    EXPECT_EQ(cell.glyph, c.glyph) << c.row << "," << c.col;
    EXPECT_EQ(cell.bg, 1) << c.row << "," << c.col;
  }
  EXPECT_EQ(TerminalCellFor(screen, 2, 1).fg, 4);
  EXPECT_EQ(TerminalCellFor(screen, 3, 3).fg, 14);
}

TEST(TerminalCellTest, GraphBarsBecomeLinesOrBlocks) {
  ScreenModel screen;
  screen.SetGraphicsMode();
  screen.SetColor(15, 1);
  screen.ClearScreen();
  // A single bar, one pixel wide, from the baseline at y 332 up into row 22.
  screen.SetPoint(3, 332, 2);
  screen.Draw("u30");
  EXPECT_EQ(TerminalCellFor(screen, 22, 1).glyph, U'╷');
  EXPECT_EQ(TerminalCellFor(screen, 23, 1).glyph, U'│');
  EXPECT_EQ(TerminalCellFor(screen, 24, 1).glyph, U'╵');
  EXPECT_EQ(TerminalCellFor(screen, 23, 1).fg, 2);

  // Eight bars side by side in column 2: four tall ones and four short ones.
  for (int x = 8; x < 16; ++x) {
    screen.SetPoint(x, 332, 2);
    screen.Draw(x < 12 ? "u22" : "u15");
  }
  // Green is the more frequent colour here, so the picture may come as its complement.
  const TerminalCell mixed = TerminalCellFor(screen, 23, 2);
  EXPECT_TRUE(mixed == (TerminalCell{U'▙', 2, 1}) || mixed == (TerminalCell{U'▝', 1, 2}))
      << static_cast<uint32_t>(mixed.glyph);

  // Bars covering most of the cell: green is the more frequent colour, but the bar still shows
  // green on blue.
  for (int x = 16; x < 24; ++x) {
    screen.SetPoint(x, 332, 2);
    screen.Draw("u20");
  }
  const TerminalCell tall = TerminalCellFor(screen, 23, 3);
  EXPECT_TRUE(tall.glyph == U'▅' || tall.glyph == U'▆') << static_cast<uint32_t>(tall.glyph);
  EXPECT_EQ(tall.fg, 2);
  EXPECT_EQ(tall.bg, 1);
}

TEST(TerminalCellTest, LineAlongACellEdgeAsksTheNextCellWhetherItGoesOn) {
  ScreenModel screen;
  screen.SetGraphicsMode();
  screen.SetColor(15, 1);
  screen.ClearScreen();
  // A bar in the last pixel column of column 6 through the grid line at y 280: a crossing.
  screen.SetPoint(47, 332, 2);
  screen.Draw("u60");
  screen.SetPoint(0, 280, 4);
  screen.Draw("r605");
  EXPECT_EQ(TerminalCellFor(screen, 21, 6).glyph, U'┼');
  // A line that turns down in the same pixel column of another cell: a corner.
  screen.SetPoint(20, 100, 4);
  screen.Draw("r27 d30");
  EXPECT_EQ(TerminalCellFor(screen, 8, 6).glyph, U'┐');
  EXPECT_EQ(TerminalCellFor(screen, 8, 5).glyph, U'─');
}

TEST(TerminalCellTest, PixelsThatAreAGlyphOfTheFontAreThatCharacter) {
  ScreenModel screen;
  screen.SetGraphicsMode();
  screen.SetColor(15, 1);
  screen.ClearScreen();
  // Draw the picture of 'A' pixel by pixel into row 5, column 10 in colour 12.
  const Glyph& a = FontGlyph('A');
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (a[static_cast<size_t>(y)] & (0x80 >> x)) screen.SetPoint(72 + x, 56 + y, 12);
    }
  }
  ASSERT_TRUE(screen.CellDrawnOver(5, 10));
  EXPECT_EQ(TerminalCellFor(screen, 5, 10), (TerminalCell{U'A', 12, 1}));
  // A lone pixel is a braille dot, not lost as a blank.
  screen.SetPoint(200, 200, 14);
  EXPECT_EQ(TerminalCellFor(screen, 15, 26).glyph, U'\u2802');
}

// The main screen's meter box as the program draws it: its right edge at x 630 in column 79, its
// two-pixel shadow at x 631 and 632, the last in column 80.
void DrawMeterBox(ScreenModel& screen) {
  screen.SetGraphicsMode();
  screen.SetColor(14, 1);
  screen.ClearScreen();
  screen.SetPoint(410, 19, 4);
  screen.Draw("d58 r220 u58 l220");
  screen.SetPoint(411, 78, 8);
  screen.Draw("r220 u58 r 1 d59 l220");
}

TEST(TerminalCellTest, ALineAcrossACellEdgeShowsOnceInTheCellThatHoldsMostOfIt) {
  ScreenModel screen;
  DrawMeterBox(screen);
  struct Case {
    int row;
    int col;
    char32_t glyph;
  };
  const Case cases[] = {
      {2, 79, U'┐'}, {3, 79, U'│'}, {5, 79, U'│'}, {6, 79, U'┘'}, {6, 78, U'─'},
      {2, 80, U' '}, {3, 80, U' '}, {5, 80, U' '}, {6, 80, U' '}, {2, 52, U'┌'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalCellFor(screen, c.row, c.col).glyph, c.glyph) << c.row << "," << c.col;
  }
  EXPECT_EQ(TerminalCellFor(screen, 3, 79).fg, 4);

  // Two pixels on either side of a cell edge: the cell to the left takes the line.
  screen.SetPoint(103, 200, 2);
  screen.Draw("d40");
  screen.SetPoint(104, 200, 2);
  screen.Draw("d40");
  EXPECT_EQ(TerminalCellFor(screen, 16, 13).glyph, U'│');
  EXPECT_EQ(TerminalCellFor(screen, 16, 14).glyph, U' ');
  // A horizontal line that goes on past the other cell's part still makes a tee.
  screen.SetPoint(96, 215, 2);
  screen.Draw("r30");
  EXPECT_EQ(TerminalCellFor(screen, 16, 13).glyph, U'┼');
  EXPECT_EQ(TerminalCellFor(screen, 16, 14).glyph, U'─');
}

TEST(TerminalCellTest, TextUnderDrawnLinesStaysTextWhileItReads) {
  ScreenModel screen;
  screen.SetGraphicsMode();
  screen.SetColor(15, 1);
  screen.ClearScreen();
  // A frequency label on row 14 with the scan graph's threshold line for the pause disabled
  // drawn over its top pixel row afterwards, and a green bar through its last digit.
  screen.Locate(14, 13);
  screen.PutText(" 14.1", false);
  screen.SetPoint(17, 182, 3);
  screen.Draw("r595");
  screen.SetPoint(130, 332, 2);
  screen.Draw("u145");
  ASSERT_TRUE(screen.CellDrawnOver(14, 14));
  ASSERT_TRUE(screen.CellDrawnOver(14, 17));
  EXPECT_EQ(TerminalCellFor(screen, 14, 14), (TerminalCell{U'1', 15, 1}));
  EXPECT_EQ(TerminalCellFor(screen, 14, 16), (TerminalCell{U'.', 15, 1}));
  EXPECT_EQ(TerminalCellFor(screen, 14, 17), (TerminalCell{U'1', 15, 1}));
  // The blank before the label is a cell of pixels only: the line.
  EXPECT_EQ(TerminalCellFor(screen, 14, 13).glyph, U'─');

  // Text that bars have painted over is gone, as in the picture; text that half of them cross
  // still reads.
  screen.Locate(20, 30);
  screen.PutText("7", false);
  for (int x = 232; x < 240; ++x) {
    screen.SetPoint(x, 332, 2);
    screen.Draw("u80");
  }
  EXPECT_EQ(TerminalCellFor(screen, 20, 30), (TerminalCell{U' ', 2, 2}));
  screen.Locate(21, 31);
  screen.PutText("7", false);
  for (const int x : {240, 241, 246, 247}) {
    screen.SetPoint(x, 332, 2);
    screen.Draw("u60");
  }
  EXPECT_EQ(TerminalCellFor(screen, 21, 31).glyph, U'7');
}

TEST(TerminalRendererTest, PixelsNearAnEdgeRedrawTheCellBeyondIt) {
  ScreenModel screen;
  screen.SetGraphicsMode();
  screen.SetColor(15, 1);
  screen.ClearScreen();
  TerminalRenderer renderer;
  // A line one pixel wide at the left edge of column 14 shows there ...
  screen.SetPoint(104, 200, 2);
  screen.Draw("d40");
  renderer.Render(screen);
  ASSERT_EQ(renderer.shown()[15 * 80 + 13].glyph, U'│');
  // ... until two pixels beside it in column 13 make it that column's line: column 14 changes
  // though none of its own pixels did.
  for (const int x : {102, 103}) {
    screen.SetPoint(x, 200, 2);
    screen.Draw("d40");
  }
  renderer.Render(screen);
  EXPECT_EQ(renderer.shown()[15 * 80 + 12].glyph, U'│');
  EXPECT_EQ(renderer.shown()[15 * 80 + 13].glyph, U' ');
  // Text written next to a drawn-over cell changes its surround as well.
  screen.Locate(16, 12);
  screen.PutText("\xDB", false);  // a full block over the line's left neighbour
  renderer.Render(screen);
  const TerminalCells now = TerminalCellsFor(screen);
  for (size_t i = 0; i < now.size(); ++i) {
    ASSERT_EQ(renderer.shown()[i].glyph, now[i].glyph)
        << "cell " << i / 80 + 1 << "," << i % 80 + 1;
  }
}

TEST_F(TerminalFrontendTest, GraphicsFrameWritesTheClassifiedCells) {
  TerminalFrontend& frontend = Start();
  DrawShadowedBox(screen_);
  frontend.Present(screen_);
  const std::string plain = Plain(sink_.Take());
  EXPECT_NE(plain.find("┌───"), std::string::npos);
  EXPECT_NE(plain.find("Main Freq = "), std::string::npos);
}

TEST_F(TerminalFrontendTest, FinishLeavesTheScreenReadableAndPrintsTheMessage) {
  TerminalFrontend& frontend = Start();
  screen_.SetColor(15, 1);
  screen_.ClearScreen();
  screen_.Locate(12, 30);
  screen_.PutText("LINK ERROR", false);
  frontend.Present(screen_);
  sink_.Take();
  frontend.Finish(screen_, "pelmo: no radio");
  const std::string bytes = sink_.Take();
  const size_t leave = bytes.find("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[2J", leave), std::string::npos) << "never clears on the way out";
  std::istringstream lines(Plain(bytes.substr(leave)));
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // The empty rows below the last text are not printed, so that the message and the shell's
  // prompt after it scroll nothing away in a terminal of 25 rows.
  ASSERT_EQ(rows.size(), 13u);
  for (int row = 1; row <= 12; ++row) {
    EXPECT_EQ(rows[static_cast<size_t>(row - 1)], screen_.RowText(row)) << row;
  }
  EXPECT_EQ(rows[12], "pelmo: no radio");
  // Once finished, nothing more is shown or restored.
  frontend.Present(screen_);
  frontend_.reset();
  EXPECT_EQ(sink_.Take(), "");
}

TEST_F(TerminalFrontendTest, FinalMessageIsBrokenAtWordsToTheWidthAndShownNotObeyed) {
  const std::string message =
      "pelmo: the station directory /home/operator/radio/stations/field-day holds no VOLK.CFG; "
      "press S on the title screen to write one, \x1b]0;owned\x07 then start again";
  const std::string shown = VisibleText(message, message.size());
  ASSERT_EQ(shown.find('\x1b'), std::string::npos);
  struct Case {
    std::optional<TerminalSize> size;
    size_t width;
  };
  const Case cases[] = {
      {std::nullopt, 80}, {TerminalSize{100, 30}, 100}, {TerminalSize{40, 20}, 40}};
  for (const Case& c : cases) {
    size_ = c.size;
    frontend_.reset();
    TerminalFrontend& frontend = Start();
    sink_.Take();
    frontend.Finish(screen_, message);  // a blank screen: only the message is printed
    const std::string bytes = sink_.Take();
    const size_t leave = bytes.find("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    const std::string text = bytes.substr(leave + 8);
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
    std::istringstream lines(text);
    std::string joined;
    size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      EXPECT_LE(line.size(), c.width) << line;
      joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_GE(count, message.size() / c.width + 1);
    EXPECT_EQ(joined, shown) << "a word was split or lost";
  }
}

TEST(TerminalColoursTest, FinalTextEndsWithTheLastRowThatShowsAnything) {
  struct Case {
    const char* what;
    int text_row;    // a text here (0: none)
    int colour_row;  // a cell of another background here (0: none)
    size_t lines;    // lines printed
  };
  const Case cases[] = {
      {"empty screen", 0, 0, 0},
      {"text on row 1", 1, 0, 1},
      {"text on row 25", 25, 0, 25},
      {"a bar of colour below the text", 3, 20, 20},
  };
  for (const Case& c : cases) {
    TerminalCells cells;
    cells.fill(TerminalCell{U' ', 15, 1});
    if (c.text_row > 0) cells[static_cast<size_t>((c.text_row - 1) * 80 + 4)].glyph = U'X';
    if (c.colour_row > 0) cells[static_cast<size_t>((c.colour_row - 1) * 80 + 40)].bg = 2;
    const std::string text = ColouredText(cells);
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), c.lines) << c.what;
  }
}

TEST_F(TerminalFrontendTest, EndingWithoutFinishStillRestoresAndReprints) {
  TerminalFrontend& frontend = Start();
  screen_.PutText("last words", false);
  frontend.Present(screen_);
  sink_.Take();
  frontend_.reset();
  const std::string bytes = sink_.Take();
  EXPECT_NE(bytes.find("\x1b[?25h"), std::string::npos);
  const size_t leave = bytes.find("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  EXPECT_EQ(Plain(bytes.substr(leave)).substr(0, 10), "last words");
}

TEST_F(TerminalFrontendTest, KeysArriveThroughTheDecoderWithTheEscTimeOut) {
  TerminalFrontend& frontend = Start();
  Type("\x1b[5~a\x1b");
  EXPECT_EQ(frontend.ReadKeys(0),
            (std::vector<KeyPress>{KeyPress{0, 73, 0xA0}, KeyPress{'a', 0, kShiftNumLock}}));
  EXPECT_TRUE(frontend.ReadKeys(0).empty());
  now_s_ += 0.051;
  EXPECT_EQ(frontend.ReadKeys(0), (std::vector<KeyPress>{KeyPress{27, 0, kShiftNumLock}}));
}

TEST_F(TerminalFrontendTest, ClosedInputEndsTheProgram) {
  TerminalFrontend& frontend = Start();
  Type("q");
  close(keys_[1]);
  keys_[1] = -1;
  EXPECT_EQ(frontend.ReadKeys(0), (std::vector<KeyPress>{KeyPress{'q', 0, kShiftNumLock}}));
  frontend.ReadKeys(0);
  EXPECT_THROW(frontend.ReadKeys(0), ProgramEnd);
}

TEST_F(TerminalFrontendTest, SmallTerminalShowsAMessageUntilItIsLargeEnough) {
  size_ = TerminalSize{30, 20};
  TerminalFrontend& frontend = Start(/*catch_signals=*/true);
  // The terminal does not wrap (autowrap is off), so the message comes in lines that fit.
  std::string message = Plain(sink_.Take());
  for (size_t start = 0, end = 0; start < message.size(); start = end + 2) {
    end = std::min(message.find("\r\n", start), message.size());
    EXPECT_LE(end - start, 30u) << message.substr(start, end - start);
  }
  message = std::regex_replace(message, std::regex("\r\n"), " ");
  EXPECT_NE(message.find("at least 80 columns and 25 rows"), std::string::npos) << message;
  EXPECT_TRUE(frontend.too_small());
  screen_.PutText("hidden", false);
  frontend.Present(screen_);
  EXPECT_EQ(sink_.Take(), "");

  size_ = TerminalSize{100, 30};
  raise(SIGWINCH);
  EXPECT_TRUE(frontend.ReadKeys(0).empty());
  EXPECT_FALSE(frontend.too_small());
  const std::string bytes = sink_.Take();
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(Plain(bytes).find("hidden"), std::string::npos) << "repainted without a new frame";
}

TEST_F(TerminalFrontendTest, KeysWaitWhileTheScreenIsHiddenThenComeInOrder) {
  size_ = TerminalSize{70, 20};
  TerminalFrontend& frontend = Start(/*catch_signals=*/true);
  ASSERT_TRUE(frontend.too_small());
  // Enter, a step key (PgUp) and a letter: none may act on a screen the user cannot see.
  Type("\r\x1b[5~x");
  EXPECT_TRUE(frontend.ReadKeys(0).empty());
  Type("y");
  EXPECT_TRUE(frontend.ReadKeys(0).empty());
  size_ = TerminalSize{80, 25};
  raise(SIGWINCH);
  EXPECT_EQ(
      frontend.ReadKeys(0),
      (std::vector<KeyPress>{KeyPress{13, 0, kShiftNumLock}, KeyPress{0, 73, 0xA0},
                             KeyPress{'x', 0, kShiftNumLock}, KeyPress{'y', 0, kShiftNumLock}}));
  EXPECT_FALSE(frontend.too_small());
  EXPECT_TRUE(frontend.ReadKeys(0).empty());
}

TEST_F(TerminalFrontendTest, EndingSignalMakesReadKeysThrow) {
  TerminalFrontend& frontend = Start(/*catch_signals=*/true);
  raise(SIGTERM);
  try {
    frontend.ReadKeys(0);
    FAIL() << "no ProgramEnd";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 128 + SIGTERM);
    EXPECT_NE(end.message.find("SIGTERM"), std::string::npos);
  }
}

TEST_F(TerminalFrontendTest, ResumeAfterAShellRepaintsEverything) {
  TerminalFrontend& frontend = Start();
  screen_.PutText("before the shell", false);
  frontend.Present(screen_);
  sink_.Take();
  frontend.Suspend();
  EXPECT_NE(sink_.Take().find("\x1b[?1049l"), std::string::npos);
  frontend.Present(screen_);
  EXPECT_EQ(sink_.Take(), "") << "nothing is drawn over the shell";
  frontend.Resume();
  const std::string bytes = sink_.Take();
  EXPECT_NE(bytes.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(Plain(bytes).find("before the shell"), std::string::npos);
}

TEST_F(TerminalFrontendTest, BellRingsOnlyWhileTheScreenIsOurs) {
  TerminalFrontend& frontend = Start();
  ShowFirstFrame(frontend);
  frontend.Bell();
  EXPECT_EQ(sink_.Take(), "\a");
  frontend.Suspend();
  sink_.Take();
  frontend.Bell();
  EXPECT_EQ(sink_.Take(), "") << "the shell's terminal is left alone";
  frontend.Resume();
  frontend.Finish(screen_, "");
  sink_.Take();
  frontend.Bell();
  EXPECT_EQ(sink_.Take(), "");
}

// The terminal front-end on a pseudo-terminal: a real tty, whose modes the test reads back.
class PtyTerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    winsize size{25, 80, 0, 0};
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  TerminalOptions Options() const {
    TerminalOptions options;
    options.input_fd = slave_;
    options.output_fd = slave_;
    return options;
  }
  termios Modes() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
  }
  // What the program wrote to the terminal since the last call.
  std::string Output() const {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) {
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
  // Waits (real time, for the child process) until the terminal has shown `text` since the
  // last call; everything shown, or what came before the time-out.
  std::string WaitForOutput(std::string_view text, double timeout_s = 10) const {
    std::string out;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (out.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd in{master_, POLLIN, 0};
      poll(&in, 1, 50);
      out += Output();
    }
    return out;
  }
  static bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
  }
  // Runs `body` in a child process and returns its wait status.
  static int InChild(const std::function<void()>& body) {
    const pid_t child = fork();
    if (child == 0) {
      try {
        body();
      } catch (...) {
        _exit(100);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
};

TEST_F(PtyTerminalTest, RawModeKeepsCtrlCAsASignalAndAnEndingSignalGivesTheTerminalBack) {
  ASSERT_TRUE((before_.c_lflag & ICANON) != 0) << "the pseudo-terminal starts cooked";
  TerminalFrontend frontend(Options());
  const termios raw = Modes();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl+C must still raise SIGINT";
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE) << "Ctrl+\\ is a plain key";
  EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE) << "Ctrl+Z is a plain key";
  EXPECT_NE(Output().find("\x1b[?1049h"), std::string::npos);

  raise(SIGQUIT);
  try {
    frontend.ReadKeys(0);
    FAIL() << "no ProgramEnd";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 131);
    EXPECT_EQ(end.message, "pelmo: stopped by SIGQUIT");
  }
  // The program unwinds (the radio is unkeyed, the link closed), then the terminal comes back.
  EXPECT_FALSE(SameModes(Modes(), before_));
  ScreenModel screen;
  frontend.Finish(screen, "");
  EXPECT_TRUE(SameModes(Modes(), before_));
  const std::string out = Output();
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
}

// The child shows a screen, is stopped by `stops` SIGTSTPs of its own (0: the parent sends
// SIGSTOP), then waits for one key and ends with 0 when it was 'q' at once.
void ShowScreenThenTakeAKey(const TerminalOptions& options, int stops) {
  TerminalFrontend frontend(options);
  ScreenModel screen;
  screen.Locate(5, 10);
  screen.PutText("before the stop", false);
  frontend.Present(screen);
  // As kill -TSTP would. The program stops at its next look at the keys; a second one before
  // that, as if it were stuck, stops it in the handler.
  for (int i = 0; i < stops; ++i) raise(SIGTSTP);
  for (int tries = 0; tries < 400; ++tries) {
    const std::vector<KeyPress> keys = frontend.ReadKeys(50);
    if (!keys.empty()) {
      frontend.Finish(screen, "");
      _exit(keys == std::vector<KeyPress>{KeyPress{'q', 0, kShiftNumLock}} ? 0 : 1);
    }
  }
  _exit(2);
}

TEST_F(PtyTerminalTest, StopGivesTheTerminalBackAndContinueTakesItAgainWithAWholeScreen) {
  struct Case {
    const char* what;
    int stops;  // SIGTSTPs, which the program sees; 0: a SIGSTOP from outside
  };
  const Case cases[] = {{"SIGTSTP", 1}, {"SIGTSTP twice while stuck", 2}, {"SIGSTOP", 0}};
  for (const Case& c : cases) {
    const pid_t child = fork();
    if (child == 0) {
      // Stoppable whatever group the tests run in (see the process signals' stop test).
      setpgid(0, 0);
      ShowScreenThenTakeAKey(Options(), c.stops);
    }
    std::string shown = WaitForOutput("before the stop");
    ASSERT_NE(shown.find("before the stop"), std::string::npos) << c.what;
    if (c.stops == 0) kill(child, SIGSTOP);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << c.what;
    if (c.stops > 0) {
      // Stopped, the terminal is as the shell left it: cooked, the normal screen, a cursor.
      EXPECT_TRUE(SameModes(Modes(), before_)) << c.what;
      shown += Output();
      const std::string given_back = shown.substr(shown.find("before the stop"));
      EXPECT_NE(given_back.find("\x1b[?1049l"), std::string::npos) << c.what;
      EXPECT_NE(given_back.find("\x1b[?25h"), std::string::npos) << c.what;
      EXPECT_NE(given_back.find("\x1b[?7h"), std::string::npos) << c.what;
    }
    kill(child, SIGCONT);
    const std::string again = WaitForOutput("before the stop");
    const size_t enter = again.find("\x1b[?1049h");
    ASSERT_NE(enter, std::string::npos) << c.what << ": the terminal was not taken again";
    EXPECT_NE(again.find("\x1b[2J", enter), std::string::npos) << c.what;
    EXPECT_NE(again.find("before the stop", enter), std::string::npos)
        << c.what << ": no whole screen without a new frame";
    EXPECT_EQ(Modes().c_lflag & ICANON, 0u) << c.what << ": not raw again";
    // A key acts at once, with no Enter after it.
    ASSERT_EQ(write(master_, "q", 1), 1);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": status " << status;
    EXPECT_TRUE(SameModes(Modes(), before_)) << c.what;
    Output();
  }
}

TEST_F(PtyTerminalTest, ShellGetsACookedTerminalWithTheHeaderAboveAFreshLine) {
  TerminalFrontend frontend(Options());
  ScreenModel screen;
  screen.SetColor(15, 1);
  screen.ClearScreen();
  screen.Locate(1, 17);
  screen.PutText("----------      Shell to DOS      ----------- ", false);
  screen.Locate(2, 17);
  screen.PutText("*****    Type EXIT to Return to Menu    ***** ", false);
  frontend.Present(screen);
  Output();

  frontend.Suspend();
  EXPECT_TRUE(SameModes(Modes(), before_)) << "the shell wants the modes it had";
  const std::string out = Output();
  const size_t leave = out.find("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos) << "not on the normal screen";
  EXPECT_NE(out.find("\x1b[?7h"), std::string::npos) << "no autowrap";
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos) << "no cursor";
  const size_t clear = out.find("\x1b[H\x1b[2J", leave);
  ASSERT_NE(clear, std::string::npos) << "the normal screen was not cleared";
  // Both header rows whole, each on its own line, and the cursor at the start of the third.
  EXPECT_EQ(Plain(out.substr(clear)), screen.RowText(1) + "\r\n" + screen.RowText(2) + "\r\n");

  frontend.Resume();
  EXPECT_EQ(Modes().c_lflag & ICANON, 0u);
  const std::string back = Output();
  EXPECT_NE(back.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(Plain(back).find("Type EXIT to Return to Menu"), std::string::npos);
}

TEST_F(PtyTerminalTest, SecondEndingSignalWhileStuckGivesTheTerminalBackAndEndsByIt) {
  const int status = InChild([this] {
    TerminalFrontend frontend(Options());
    raise(SIGTERM);  // the first: a flag the program, stuck, never looks at
    raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(SameModes(Modes(), before_));
  EXPECT_NE(Output().find("\x1b[?1049l"), std::string::npos);
}

}  // namespace
}  // namespace pelmo
