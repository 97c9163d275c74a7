#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// One text cell: a code-page-437 character with its foreground and background colours (0..15).
struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class ScreenMode { kText, kGraphics };

// A value that a Draw command string refers to by name ("U=name;").
struct DrawVariable {
  std::string_view name;
  double value = 0;
};

// The EGA-style screen: an 80x25 text grid and a 640x350 framebuffer of 16-colour pixels.
// In graphics mode text is drawn into the framebuffer with the 8x14 font, so a blank really
// clears its cell's pixels; in text mode the grid is the truth. Rows and columns count from 1,
// pixels from (0, 0) at the top left.
class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 350;
  static constexpr int kCellWidth = 8;
  static constexpr int kCellHeight = 14;
  // How far past a cell's edges a front-end looks to show the cell's pixels: a pixel this close
  // to an edge marks the drawn-over cell beyond it dirty too.
  static constexpr int kLookAcrossEdge = 4;

  ScreenModel();

  // Text services.
  void ClearScreen();  // whole screen to the current background, cursor to 1,1
  void SetColor(int fg, int bg);
  void Locate(int row, int col);
  // Writes at the cursor in the current colours. With `newline` the cursor goes to column 1 of
  // the next row (scrolling at row 25); without it the cursor stays just behind the text, and a
  // text ending exactly in column 80 scrolls nothing. The sequence backspace, blank, backspace
  // (within one text) erases the character before the cursor and leaves the cursor on the
  // blanked cell. Other control characters show as one blank cell. After a text that filled the
  // row to column 80 the cursor rests just behind it (cursor_col() 81) until the next character
  // wraps it to the next row.
  void PutText(std::string_view text, bool newline);

  // Graphics services.
  void SetGraphicsMode();       // 640x350, 16 colours; switching (again) clears the screen
  void SetPoint(int x, int y);  // drawing colour = current text foreground
  void SetPoint(int x, int y, int colour);  // drawing colour = colour
  // The line language: "u" n, "d" n, "l" n, "r" n (draw n pixels and move the pen), "c" n
  // (drawing colour), "U=name;" (up by the named variable, rounded half away from zero).
  // Letters in either case, blanks ignored, lines include both end points; a variable may stand
  // for the number of any command ("r=name;"). What cannot be parsed is skipped.
  void Draw(std::string_view commands, std::span<const DrawVariable> variables = {});

  // Reading the model back (tests, front-ends).
  ScreenMode mode() const { return mode_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  int fg() const { return fg_; }
  int bg() const { return bg_; }
  int draw_colour() const { return draw_colour_; }
  const Cell& CellAt(int row, int col) const;  // 1-based
  uint8_t PixelAt(int x, int y) const;
  // The whole framebuffer, kWidth * kHeight palette indices row by row from the top (for a
  // front-end that shows every pixel).
  std::span<const uint8_t> pixels() const { return pixels_; }
  // True when pixels of this cell were set by SetPoint/Draw after its text was last written,
  // so its picture is no longer just its character.
  bool CellDrawnOver(int row, int col) const;
  std::string RowText(int row) const;  // the 80 characters of a row
  std::string Dump() const;            // 25 rows joined by '\n'
  // Writes the framebuffer as a PNG (graphics mode) or the text rendered with the font.
  bool SavePng(const std::string& path) const;
  // The bytes of that same picture's file (what a web page downloads); empty on failure.
  std::vector<uint8_t> PngBytes() const;

  // Changes since the front-end last looked: a counter that moves on every change, and a dirty
  // flag per cell that the front-end clears as it shows the cell.
  uint64_t generation() const { return generation_; }
  bool CellDirty(int row, int col) const;
  void ClearDirty();

  // Saved and restored around polls and prompts, so that "at the cursor" stays where it was.
  struct CursorState {
    int row;
    int col;
    int fg;
    int bg;
  };
  CursorState SaveCursor() const { return {cursor_row_, cursor_col_, fg_, bg_}; }
  void RestoreCursor(const CursorState& s);

  // Where the program's screen layout went past the 80x25 grid: a Locate outside it (taken to
  // the nearest cell), a text that ran past column 80 onto the next row, and the screen scrolled
  // by a text at the bottom. Every screen of the program has fixed places, so a count that grows
  // shows a text beyond its room.
  struct LayoutOverruns {
    uint64_t locates_outside = 0;
    uint64_t wraps = 0;
    uint64_t scrolls = 0;
  };
  const LayoutOverruns& layout_overruns() const { return overruns_; }

 private:
  void PutChar(uint8_t ch);
  void EraseBeforeCursor();
  void WriteCell(int row, int col, uint8_t ch);
  void ScrollUp();
  void RenderCell(int row, int col);
  void Plot(int x, int y, int colour);
  void DrawLine(int x0, int y0, int x1, int y1, int colour);
  void MarkCellDirty(int row, int col);
  void MarkAllDirty();
  void MarkDrawnOverNeighboursDirty(int row, int col, int px0, int px1, int py0, int py1);

  ScreenMode mode_ = ScreenMode::kText;
  std::array<Cell, kRows * kCols> cells_{};
  std::array<bool, kRows * kCols> drawn_over_{};
  std::array<bool, kRows * kCols> dirty_{};
  std::vector<uint8_t> pixels_;  // kWidth * kHeight palette indices
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  int fg_ = 7;
  int bg_ = 0;
  int pen_x_ = 0;
  int pen_y_ = 0;
  int draw_colour_ = 7;
  uint64_t generation_ = 0;
  LayoutOverruns overruns_;
};

// The standard 16-colour EGA palette as 0xRRGGBB.
extern const std::array<uint32_t, 16> kEgaPalette;

// Rounds half away from zero, the one rounding rule for pixel lengths.
int RoundPixels(double value);

}  // namespace pelmo
