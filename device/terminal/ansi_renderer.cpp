/*
 * Turns the screen model into ANSI escape sequences and UTF-8 text, in two ways. ColouredText
 * prints a complete set of cells as self-contained lines and keeps no state. TerminalRenderer
 * instead updates a terminal in place: Render compares each dirty cell with the shadow in shown_,
 * and MoveTo and SetColours emit only what the remembered cursor and colours do not already
 * provide. That memory holds only while nothing else writes to the terminal; after anything else
 * has, Invalidate must come before the next Render.
 */
#include "device/terminal/ansi_renderer.h"

#include <string_view>

#include "device/cp437.h"

namespace pelmo {
namespace {

constexpr int kRows = ScreenModel::kRows;
constexpr int kCols = ScreenModel::kCols;

// The EGA palette counts blue, green, cyan, red, magenta, brown, grey; ANSI counts red, green,
// yellow, blue, magenta, cyan, white. The bright half of each is the same order plus eight.
constexpr std::array<int, 8> kAnsiOfEga = {0, 4, 2, 6, 1, 5, 3, 7};

// A blank shows only its background, so its foreground is left to whatever is set.
constexpr uint8_t kAnyColour = 0xFF;

bool IsBlank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0'; }

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

// The model counts rows and columns from 1, the array from 0: row 2, column 1 lands at index 80.
TerminalCells TerminalCellsFor(const ScreenModel& screen) {
  TerminalCells cells;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      cells[static_cast<size_t>((row - 1) * kCols + (col - 1))] = TerminalCellFor(screen, row, col);
    }
  }
  return cells;
}

// EGA 12 has its bright bit set and a low half of 4, so it gives 90 + 1 = 91, and 101 as a
// background.
int SgrForeground(int ega_colour) {
  const int c = ega_colour & 15;
  return (c < 8 ? 30 : 90) + kAnsiOfEga[static_cast<size_t>(c & 7)];
}

int SgrBackground(int ega_colour) { return SgrForeground(ega_colour) + 10; }

std::string ColouredText(const TerminalCells& cells) {
  auto empty_row = [&cells](int row) {
    const TerminalCell& first = cells[static_cast<size_t>(row * kCols)];
    for (int col = 0; col < kCols; ++col) {
      const TerminalCell& cell = cells[static_cast<size_t>(row * kCols + col)];
      if (!IsBlank(cell.glyph) || cell.bg != first.bg) return false;
    }
    return true;
  };
  int rows = kRows;
  while (rows > 0 && empty_row(rows - 1)) --rows;
  std::string out;
  for (int row = 0; row < rows; ++row) {
    // Each line ends with a colour reset, so each row starts with no colour known.
    int fg = -1;
    int bg = -1;
    for (int col = 0; col < kCols; ++col) {
      const TerminalCell& cell = cells[static_cast<size_t>(row * kCols + col)];
      const bool fg_matters = !IsBlank(cell.glyph);
      if ((fg_matters && cell.fg != fg) || cell.bg != bg) {
        out += "\x1b[";
        if (fg_matters && cell.fg != fg) {
          AppendNumber(out, SgrForeground(cell.fg));
          fg = cell.fg;
          if (cell.bg != bg) out += ';';
        }
        if (cell.bg != bg) {
          AppendNumber(out, SgrBackground(cell.bg));
          bg = cell.bg;
        }
        out += 'm';
      }
      AppendUtf8(out, cell.glyph);
    }
    out += "\x1b[0m\n";
  }
  return out;
}

// ---- Renderer ----

void TerminalRenderer::Invalidate() {
  // Row 0 matches no cell, which forces an absolute move, and -1 equals no colour, so the next
  // colours needed are sent again.
  valid_ = false;
  cursor_row_ = 0;
  cursor_col_ = 0;
  sgr_fg_ = -1;
  sgr_bg_ = -1;
}

std::string TerminalRenderer::Render(ScreenModel& screen) {
  std::string out;
  const bool all = !valid_;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      if (!all && !screen.CellDirty(row, col)) continue;
      TerminalCell want = TerminalCellFor(screen, row, col);
      // Blanks are stored in one form, so a cell that changes only its invisible foreground, or
      // swaps one kind of blank for the other, is not written again.
      if (IsBlank(want.glyph)) {
        want.glyph = U' ';
        want.fg = kAnyColour;
      }
      TerminalCell& have = shown_[static_cast<size_t>((row - 1) * kCols + (col - 1))];
      if (!all && have == want) continue;
      MoveTo(out, row, col);
      SetColours(out, want.fg, want.bg);
      AppendUtf8(out, want.glyph);
      have = want;
      // Autowrap is off, so the cursor stays in the last column; better not to count on it.
      cursor_col_ = col + 1;
      if (col == kCols) cursor_row_ = 0;
    }
  }
  valid_ = true;
  // The shadow and the flags now take the returned bytes as shown, so the caller must send all of
  // them, in order.
  screen.ClearDirty();
  return out;
}

void TerminalRenderer::MoveTo(std::string& out, int row, int col) {
  if (cursor_row_ == row && cursor_col_ == col) return;
  // The cells in the gap have already been passed in this Render, so shown_ is up to date for
  // them.
  if (cursor_row_ == row && cursor_col_ > 0 && col > cursor_col_) {
    // A short gap of cells already showing in the current colours is cheaper to write again
    // than to jump over.
    const int gap = col - cursor_col_;
    std::string again;
    bool can_write = gap <= 3;
    for (int c = cursor_col_; can_write && c < col; ++c) {
      const TerminalCell& cell = shown_[static_cast<size_t>((row - 1) * kCols + (c - 1))];
      can_write = cell.bg == sgr_bg_ && (cell.fg == kAnyColour || cell.fg == sgr_fg_);
      if (can_write) AppendUtf8(again, cell.glyph);
    }
    // Bytes decide: three ASCII cells take 3 against 4 for the jump and are rewritten, while two
    // box-drawing characters take 6 against 4 and are jumped over.
    std::string jump = "\x1b[";
    if (gap > 1) AppendNumber(jump, gap);
    jump += 'C';
    out += can_write && again.size() <= jump.size() ? again : jump;
  } else if (cursor_row_ > 0 && row == cursor_row_ + 1 && col == 1) {
    out += "\r\n";
  } else {
    out += "\x1b[";
    AppendNumber(out, row);
    if (col > 1) {
      out += ';';
      AppendNumber(out, col);
    }
    out += 'H';
  }
  cursor_row_ = row;
  cursor_col_ = col;
}

// A foreground of kAnyColour leaves sgr_fg_ alone, so a later glyph in the earlier colour needs no
// new code.
void TerminalRenderer::SetColours(std::string& out, uint8_t fg, uint8_t bg) {
  const bool set_fg = fg != kAnyColour && fg != sgr_fg_;
  const bool set_bg = bg != sgr_bg_;
  if (!set_fg && !set_bg) return;
  out += "\x1b[";
  if (set_fg) {
    AppendNumber(out, SgrForeground(fg));
    sgr_fg_ = fg;
    if (set_bg) out += ';';
  }
  if (set_bg) {
    AppendNumber(out, SgrBackground(bg));
    sgr_bg_ = bg;
  }
  out += 'm';
}

}  // namespace pelmo
