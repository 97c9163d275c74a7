/*
 * Checks a screen of 25 rows by 80 columns of character cells lying over 640 by 350 pixels. Text
 * goes in at a cursor and changes cells, while SetPoint and Draw change pixels in graphics mode;
 * the tests read the result back as cells, row text, pixels, change marks or a saved PNG. Rows and
 * columns count from 1 but pixels and string offsets from 0, so cell (row, col) starts at pixel
 * ((col - 1) * 8, (row - 1) * 14). Column 81 is a resting place behind a full row: the wrap, and
 * on row 25 the scroll, waits for the next character.
 */
#include "device/screen_model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/font.h"
#include "tests/support/png_picture.h"

namespace pelmo {
namespace {

// Puts a marker on rows 1 and 2 so that a scroll shows: row 1 then holds row 2's marker.
void MarkTopRows(ScreenModel& screen) {
  // Leaves the cursor behind ROW2, so a caller must call Locate before writing its own text.
  screen.Locate(1, 1);
  screen.PutText("ROW1", false);
  screen.Locate(2, 1);
  screen.PutText("ROW2", false);
}
// Needs MarkTopRows first. True after exactly one scroll: a second one would lift ROW2 off the
// screen, so scrolling twice fails a test that expects one.
bool Scrolled(const ScreenModel& screen) { return screen.RowText(1).starts_with("ROW2"); }

TEST(ScreenModelText, CursorAndScrollAfterPutText) {
  struct Case {
    const char* what;
    int row, col;
    std::string text;
    bool newline;
    int cursor_row, cursor_col;
    bool scrolls;
  };
  // Text that ends in column 80 leaves the cursor at 81: from column 75, six characters give 75 +
  // 6 = 81. A seventh on row 25 scrolls first, lands in column 1 and leaves the cursor at 2. A
  // newline after a full row uses up the waiting wrap, so it moves down one row, not two.
  const Case cases[] = {
      {"plain text stays behind", 3, 5, "ABC", false, 3, 8, false},
      {"newline goes to column 1", 3, 5, "ABC", true, 4, 1, false},
      {"wraps to the next row", 10, 79, "ABC", false, 11, 2, false},
      {"ends in column 80", 10, 75, "ABCDEF", false, 10, 81, false},
      {"full row 25 without newline", 25, 1, std::string(80, ' '), false, 25, 81, false},
      {"ends in column 80 on row 25", 25, 75, "ABCDEF", false, 25, 81, false},
      {"one past column 80 on row 25", 25, 75, "ABCDEFG", false, 25, 2, true},
      {"newline on row 25", 25, 1, "AB", true, 25, 1, true},
      {"bare newline on row 25", 25, 40, "", true, 25, 1, true},
      {"full row 25 with newline scrolls once", 25, 1, std::string(80, 'x'), true, 25, 1, true},
      {"full row 24 with newline", 24, 1, std::string(80, 'x'), true, 25, 1, false},
  };
  for (const Case& c : cases) {
    ScreenModel screen;
    MarkTopRows(screen);
    screen.Locate(c.row, c.col);
    screen.PutText(c.text, c.newline);
    EXPECT_EQ(screen.cursor_row(), c.cursor_row) << c.what;
    EXPECT_EQ(screen.cursor_col(), c.cursor_col) << c.what;
    EXPECT_EQ(Scrolled(screen), c.scrolls) << c.what;
  }
}

// The lower-area clearing writes 80 blanks on each of rows 13 to 25; nothing may move. Only the
// next character written at the cursor has to go below row 25.
TEST(ScreenModelText, BlankingRow25ScrollsNothingUntilTheNextCharacter) {
  ScreenModel screen;
  MarkTopRows(screen);
  for (int row = 13; row <= 25; ++row) {
    // Locate also drops the wrap left waiting behind the row before, so only row 25's is still
    // open after the loop.
    screen.Locate(row, 1);
    screen.PutText(std::string(80, ' '), false);
  }
  EXPECT_FALSE(Scrolled(screen));
  screen.PutText("X", false);
  EXPECT_TRUE(Scrolled(screen));
  EXPECT_EQ(screen.CellAt(25, 1).ch, 'X');
  // Row 24 now holds the blanks that were on row 25.
  EXPECT_EQ(screen.CellAt(24, 1).ch, ' ');
}

TEST(ScreenModelText, WrappedTextContinuesOnTheNextRow) {
  ScreenModel screen;
  // Columns 78 to 80 take ABC, and DE goes on in column 1 of row 11.
  screen.Locate(10, 78);
  screen.PutText("ABCDE", false);
  EXPECT_EQ(screen.RowText(10).substr(77), "ABC");
  EXPECT_EQ(screen.RowText(11).substr(0, 3), "DE ");
}

TEST(ScreenModelText, ScrollMovesEveryRowUpOne) {
  ScreenModel screen;
  screen.SetColor(14, 1);
  for (int row = 1; row <= 25; ++row) {
    screen.Locate(row, 1);
    screen.PutText("line " + std::to_string(row), false);
  }
  // Changed after the rows are written, so that moved rows can be seen to keep their own colours
  // (14 on 1) while the new bottom row gets background 2.
  screen.SetColor(7, 2);
  screen.Locate(25, 1);
  screen.PutText("", true);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_TRUE(screen.RowText(row).starts_with("line " + std::to_string(row + 1) + " ")) << row;
  }
  EXPECT_EQ(screen.RowText(25), std::string(80, ' '));
  EXPECT_EQ(screen.CellAt(24, 1).fg, 14);
  EXPECT_EQ(screen.CellAt(25, 1).bg, 2);  // the new row takes the current background
}

TEST(ScreenModelText, BackspaceBlankBackspaceErasesTheCellBeforeTheCursor) {
  struct Case {
    const char* what;
    int row, col;
    std::string before;
    int blank_row, blank_col;  // also where the cursor ends
  };
  // After a full row the cursor rests at 81, so the backspace goes to 80, the blank fills 80 and
  // the last backspace returns there. From column 1 the first backspace goes up to column 80 of
  // the row above.
  const Case cases[] = {
      {"inside a row", 19, 55, "12345", 19, 59},
      {"after a full row", 19, 1, std::string(80, '7'), 19, 80},
      {"at column 1", 19, 1, "", 18, 80},
  };
  for (const Case& c : cases) {
    ScreenModel screen;
    // Filled with # so that the erased cell stands out and erasing one cell too many shows in the
    // check of the left neighbour.
    for (int row = 18; row <= 19; ++row) {
      screen.Locate(row, 1);
      screen.PutText(std::string(80, '#'), false);
    }
    screen.Locate(c.row, c.col);
    screen.PutText(c.before, false);
    screen.PutText("\b \b", false);
    EXPECT_EQ(screen.CellAt(c.blank_row, c.blank_col).ch, ' ') << c.what;
    EXPECT_EQ(screen.cursor_row(), c.blank_row) << c.what;
    EXPECT_EQ(screen.cursor_col(), c.blank_col) << c.what;
    EXPECT_NE(screen.CellAt(c.blank_row, c.blank_col - 1).ch, ' ') << c.what;
  }
  // A digit written next lands on the blanked cell.
  ScreenModel screen;
  // Writing 12 leaves the cursor at 57; the erase blanks 56 and stays there, so the 9 replaces the
  // 2.
  screen.Locate(19, 55);
  screen.PutText("12", false);
  screen.PutText("\b \b", false);
  screen.PutText("9", false);
  EXPECT_EQ(screen.RowText(19).substr(54, 3), "19 ");
}

// Keys typed into a field are echoed as they come; none may move the cursor anywhere but one
// column on.
TEST(ScreenModelText, ControlCharactersShowAsOneBlankCell) {
  const char controls[] = {'\0', 1, '\a', '\b', '\t', '\n', '\r', 27, 31, 127};
  for (const char control : controls) {
    ScreenModel screen;
    screen.Locate(5, 10);
    // Joined as a std::string so that the zero byte is kept as a character. A backspace between
    // other characters takes a cell like the rest, unlike the erase string "\b \b" in the test
    // above.
    screen.PutText(std::string("A") + control + "B", false);
    EXPECT_EQ(screen.RowText(5).substr(8, 5), " A B ") << int(control);
    EXPECT_EQ(screen.cursor_row(), 5) << int(control);
    EXPECT_EQ(screen.cursor_col(), 13) << int(control);
  }
}

TEST(ScreenModelText, TextTakesTheCurrentColoursAndClearScreenTheBackground) {
  ScreenModel screen;
  screen.SetColor(14, 1);
  screen.ClearScreen();
  EXPECT_EQ(screen.CellAt(25, 80), (Cell{' ', 14, 1}));
  // The last pixel of the screen; in text mode too, PixelAt answers with the colour a cell shows.
  EXPECT_EQ(screen.PixelAt(639, 349), 1);
  screen.Locate(3, 3);
  screen.SetColor(15, 1);
  screen.PutText("7\xC9", false);
  EXPECT_EQ(screen.CellAt(3, 3), (Cell{'7', 15, 1}));
  EXPECT_EQ(screen.CellAt(3, 4), (Cell{0xC9, 15, 1}));
  EXPECT_EQ(screen.cursor_col(), 5);
  screen.ClearScreen();
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_col(), 1);
}

// Compares one cell's pixels with its character drawn in fg on bg.
void ExpectCellShowsGlyph(const ScreenModel& screen, int row, int col, uint8_t ch, int fg, int bg) {
  const Glyph& glyph = FontGlyph(ch);
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Bit 7 is the leftmost pixel, so column x of the glyph is tested with 0x80 >> x.
      const int want = (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0 ? fg : bg;
      // A failed ASSERT returns from this helper only; the calling test goes on.
      ASSERT_EQ(screen.PixelAt((col - 1) * 8 + x, (row - 1) * 14 + y), want)
          << "cell " << row << "," << col << " pixel " << x << "," << y;
    }
  }
}

TEST(ScreenModelGraphics, TextIsDrawnIntoTheCellsPixels) {
  ScreenModel screen;
  screen.SetGraphicsMode();
  screen.SetColor(14, 1);
  screen.ClearScreen();
  screen.Locate(3, 15);
  screen.PutText("A\xDB", false);
  // Cell 3,15 starts at pixel (14 * 8, 2 * 14) = (112, 28), so glyph row 7 is y = 35 and the
  // cell's last column is x = 119.
  ExpectCellShowsGlyph(screen, 3, 15, 'A', 14, 1);
  // The crossbar of the EGA "A" (its pixel row 7, 0xFE): seven pixels of yellow, then blue.
  EXPECT_EQ(screen.PixelAt(112, 35), 14);
  EXPECT_EQ(screen.PixelAt(118, 35), 14);
  EXPECT_EQ(screen.PixelAt(119, 35), 1);
  EXPECT_EQ(screen.PixelAt(115, 30), 14);  // the apex, row 2 (0x10)
  EXPECT_EQ(screen.PixelAt(114, 30), 1);
  ExpectCellShowsGlyph(screen, 3, 16, 0xDB, 14, 1);
  ExpectCellShowsGlyph(screen, 3, 17, ' ', 14, 1);
}

// The lower-area clearing must wipe the S-graph and the function boxes drawn over rows 13 to 25,
// and leave row 12 alone.
TEST(ScreenModelGraphics, BlanksOverDrawnLinesClearThem) {
  ScreenModel screen;
  screen.SetGraphicsMode();
  screen.SetColor(15, 1);
  screen.ClearScreen();
  screen.SetPoint(0, 167, 4);  // last pixel row of text row 12
  // Draw goes on from the last point and in its colour: right along y = 167, down the right edge
  // to y = 187, then back left. Text row 13 is crossed only at its last column, and the lower line
  // lies in row 14, which covers y = 182 to 195.
  screen.Draw("r639 d20 l639");
  EXPECT_TRUE(screen.CellDrawnOver(12, 1));
  EXPECT_TRUE(screen.CellDrawnOver(13, 80));
  EXPECT_TRUE(screen.CellDrawnOver(14, 40));
  for (int row = 13; row <= 25; ++row) {
    screen.Locate(row, 1);
    screen.PutText(std::string(80, ' '), false);
  }
  // Text row 13 starts at y = 12 * 14 = 168, so this covers every pixel of the blanked rows.
  for (int y = 168; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) ASSERT_EQ(screen.PixelAt(x, y), 1) << x << "," << y;
  }
  EXPECT_FALSE(screen.CellDrawnOver(13, 80));
  EXPECT_FALSE(screen.CellDrawnOver(14, 40));
  EXPECT_TRUE(screen.CellDrawnOver(12, 1));
  EXPECT_EQ(screen.PixelAt(320, 167), 4);
}

TEST(ScreenModelGraphics, ScrollMovesPixelsUpOneTextRow) {
  ScreenModel screen;
  screen.SetGraphicsMode();
  screen.SetColor(15, 1);
  screen.ClearScreen();
  screen.SetPoint(100, 14 + 3, 12);        // text row 2
  screen.SetPoint(200, 24 * 14 + 13, 12);  // last pixel row of text row 25
  screen.Locate(25, 1);
  screen.PutText("", true);
  EXPECT_EQ(screen.PixelAt(100, 3), 12);
  EXPECT_EQ(screen.PixelAt(100, 17), 1);
  // The drawn-over mark moves with the pixels: x = 100 lies in column 100 / 8 + 1 = 13. The new
  // bottom row starts without marks.
  EXPECT_TRUE(screen.CellDrawnOver(1, 13));
  EXPECT_EQ(screen.PixelAt(200, 23 * 14 + 13), 12);
  EXPECT_EQ(screen.PixelAt(200, 24 * 14 + 13), 1);
  EXPECT_FALSE(screen.CellDrawnOver(25, 26));
}

TEST(ScreenModelGraphics, SwitchingModeClearsAndTextModeHasNoPixelsToDrawOn) {
  ScreenModel screen;
  screen.SetColor(7, 0);
  screen.PutText("title", true);
  screen.SetGraphicsMode();
  EXPECT_EQ(screen.mode(), ScreenMode::kGraphics);
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  screen.SetPoint(5, 5, 4);
  EXPECT_EQ(screen.PixelAt(5, 5), 4);
  // Setting graphics mode clears the pixels even when the screen is already in it.
  screen.SetGraphicsMode();
  EXPECT_EQ(screen.PixelAt(5, 5), 0);

  // The screen starts in text mode, as the PC does.
  ScreenModel text;
  EXPECT_EQ(text.mode(), ScreenMode::kText);
  text.SetPoint(5, 5, 4);
  text.Draw("r10");
  EXPECT_EQ(text.PixelAt(5, 5), 0);
  EXPECT_FALSE(text.CellDrawnOver(1, 1));
}

TEST(ScreenModelChanges, DirtyCellsAndGenerationFollowEveryChange) {
  ScreenModel screen;
  screen.SetGraphicsMode();
  // Later checks need a clean start, so the marks are cleared and the generation noted before each
  // change.
  screen.ClearDirty();
  uint64_t generation = screen.generation();

  screen.Locate(5, 5);
  screen.PutText("A", false);
  EXPECT_GT(screen.generation(), generation);
  EXPECT_TRUE(screen.CellDirty(5, 5));
  EXPECT_FALSE(screen.CellDirty(5, 6));

  screen.ClearDirty();
  generation = screen.generation();
  // x = 74 is in column 74 / 8 + 1 = 10 and y = 85 in row 85 / 14 + 1 = 7.
  screen.SetPoint(8 * 9 + 2, 14 * 6 + 1, 4);  // a pixel of cell 7,10
  EXPECT_GT(screen.generation(), generation);
  EXPECT_TRUE(screen.CellDirty(7, 10));
  EXPECT_FALSE(screen.CellDirty(5, 5));

  screen.ClearDirty();
  generation = screen.generation();
  screen.Locate(5, 5);
  // A cell rewritten with the same character and colours is no change, and neither is moving the
  // cursor with Locate.
  screen.PutText("A", false);  // the same again: nothing changed
  EXPECT_EQ(screen.generation(), generation);
  EXPECT_FALSE(screen.CellDirty(5, 5));

  screen.ClearScreen();
  EXPECT_GT(screen.generation(), generation);
  EXPECT_TRUE(screen.CellDirty(1, 1));
  EXPECT_TRUE(screen.CellDirty(25, 80));
}

TEST(ScreenModelCursor, SavedCursorComesBackWithItsColours) {
  ScreenModel screen;
  screen.SetColor(14, 1);
  screen.Locate(19, 80);
  screen.PutText("x", false);  // cursor just behind column 80
  // Holds the resting column 81 along with colours 14 on 1, so the y written after the restore
  // wraps to row 20, column 1.
  const ScreenModel::CursorState saved = screen.SaveCursor();
  screen.SetColor(15, 1);
  screen.Locate(1, 65);
  screen.PutText("12:00:00", false);
  screen.RestoreCursor(saved);
  screen.PutText("y", false);
  EXPECT_EQ(screen.CellAt(20, 1), (Cell{'y', 14, 1}));
}

// Each way a layout can run past the grid is counted once, and text that fits counts nothing:
// a full row 80 characters long, the cursor resting behind it, and a newline above row 25.
TEST(ScreenModelCursor, LayoutOverrunsCountTextBeyondTheGrid) {
  struct Case {
    const char* name;
    int row, col;
    const char* text;
    bool newline;
    ScreenModel::LayoutOverruns expected;
  };
  // Must outlive the cases, which keep only a pointer to its characters.
  const std::string full_row(80, 'x');
  // The expected counts are outside locates, wraps and scrolls, in that order. Asking for column
  // 81 with Locate counts as outside, though text that fills a row may rest there. In the last
  // case the b both wraps and scrolls, so it counts in two places.
  const Case cases[] = {
      {"fits", 12, 1, full_row.c_str(), false, {0, 0, 0}},
      {"newline above the last row", 24, 70, "abc", true, {0, 0, 0}},
      {"row 0", 0, 5, "a", false, {1, 0, 0}},
      {"row 26", 26, 5, "a", false, {1, 0, 0}},
      {"column 81", 3, 81, "", false, {1, 0, 0}},
      {"past column 80", 3, 79, "abc", false, {0, 1, 0}},
      {"newline on the last row", 25, 1, "abc", true, {0, 0, 1}},
      {"past column 80 of the last row", 25, 80, "ab", false, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    ScreenModel screen;
    screen.Locate(c.row, c.col);
    screen.PutText(c.text, c.newline);
    const ScreenModel::LayoutOverruns& got = screen.layout_overruns();
    EXPECT_EQ(got.locates_outside, c.expected.locates_outside) << c.name;
    EXPECT_EQ(got.wraps, c.expected.wraps) << c.name;
    EXPECT_EQ(got.scrolls, c.expected.scrolls) << c.name;
  }
}

// Reads a screen picture back through libpng; fails the test on a broken file.
PalettePicture ReadPicture(const std::string& path) {
  PictureRead read = ReadPalettePng(path);
  // EXPECT, because ASSERT cannot be used in a function that returns a value. On failure the
  // caller gets an empty picture and stops at its own size check.
  EXPECT_TRUE(read.picture) << read.error;
  return read.picture.value_or(PalettePicture{});
}

TEST(ScreenModelPng, SavedPictureIsTheFramebuffer) {
  // The process id in the name keeps test runs at the same time from overwriting each other's
  // picture.
  const auto path = (std::filesystem::temp_directory_path() /
                     ("pelmo_screen_" + std::to_string(::getpid()) + ".png"))
                        .string();
  ScreenModel screen;
  screen.SetColor(15, 1);
  screen.PutText("text mode", false);  // the text screen saves as its characters
  ASSERT_TRUE(screen.SavePng(path));
  PalettePicture png = ReadPicture(path);
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 350);
  // A pixel inside the third character cell, compared with the model's own answer in text mode.
  EXPECT_EQ(png.IndexAt(8 * 2 + 1, 5), screen.PixelAt(8 * 2 + 1, 5));
  EXPECT_EQ(png.IndexAt(0, 0), 1);

  screen.SetGraphicsMode();
  screen.SetColor(14, 1);
  screen.ClearScreen();
  screen.PutText("FT-1000", false);
  screen.SetPoint(5, 19, 4);
  // Closes a box from (5, 19) to (380, 77), below the text on row 1, which ends at y = 13.
  screen.Draw("d58 r375 u58 l375");
  screen.SetPoint(639, 349, 6);
  ASSERT_TRUE(screen.SavePng(path));
  png = ReadPicture(path);
  // Removed before the checks below, since a failed ASSERT leaves the test at once.
  std::filesystem::remove(path);
  ASSERT_EQ(png.palette.size(), 16u);
  EXPECT_EQ(png.palette[6], 0xAA5500u);  // EGA brown, not dark yellow
  EXPECT_EQ(png.palette[8], 0x555555u);
  EXPECT_EQ(png.palette[14], 0xFFFF55u);
  ASSERT_EQ(png.indices.size(), 640u * 350u);
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(png.IndexAt(x, y), screen.PixelAt(x, y)) << x << "," << y;
    }
  }
}

TEST(ScreenModelPng, UnwritablePathReportsFailure) {
  ScreenModel screen;
  // The directory does not exist, and the failure comes back as false, not as an exception.
  EXPECT_FALSE(screen.SavePng("/nonexistent-dir/screen.png"));
}

}  // namespace
}  // namespace pelmo
