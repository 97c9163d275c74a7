#include "device/screen_model.h"

#include <algorithm>

#include "device/font.h"
#include "device/png_writer.h"

namespace pelmo {

const std::array<uint32_t, 16> kEgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

constexpr uint8_t kBackspaceChar = 8;

size_t Index(int row, int col) {
  return static_cast<size_t>((row - 1) * ScreenModel::kCols + (col - 1));
}

bool IsControl(uint8_t ch) { return ch < 32 || ch == 127; }

}  // namespace

ScreenModel::ScreenModel() : pixels_(static_cast<size_t>(kWidth) * kHeight, Cell{}.bg) {
  MarkAllDirty();
}

void ScreenModel::ClearScreen() {
  const Cell blank{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  cells_.fill(blank);
  drawn_over_.fill(false);
  std::fill(pixels_.begin(), pixels_.end(), static_cast<uint8_t>(bg_));
  cursor_row_ = 1;
  cursor_col_ = 1;
  MarkAllDirty();
}

void ScreenModel::SetColor(int fg, int bg) {
  fg_ = fg & 15;
  bg_ = bg & 15;
}

// Positions outside the screen are held to its edge: the program only uses fixed positions, and
// no write may land outside the grid.
void ScreenModel::Locate(int row, int col) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) ++overruns_.locates_outside;
  cursor_row_ = std::clamp(row, 1, kRows);
  cursor_col_ = std::clamp(col, 1, kCols);
}

void ScreenModel::PutText(std::string_view text, bool newline) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<uint8_t>(text[i]);
    if (ch == kBackspaceChar && i + 2 < text.size() && text[i + 1] == ' ' &&
        static_cast<uint8_t>(text[i + 2]) == kBackspaceChar) {
      EraseBeforeCursor();
      i += 2;
      continue;
    }
    PutChar(IsControl(ch) ? ' ' : ch);
  }
  if (newline) {
    cursor_col_ = 1;
    if (++cursor_row_ > kRows) {
      ScrollUp();
      cursor_row_ = kRows;
    }
  }
}

// The cursor may rest just behind column 80 (column 81): the row is full but nothing has had to
// move yet. Only a character that must go there wraps it, and only that can scroll row 25.
void ScreenModel::PutChar(uint8_t ch) {
  if (cursor_col_ > kCols) {
    ++overruns_.wraps;
    cursor_col_ = 1;
    if (++cursor_row_ > kRows) {
      ScrollUp();
      cursor_row_ = kRows;
    }
  }
  WriteCell(cursor_row_, cursor_col_, ch);
  ++cursor_col_;
}

// The cell before the cursor is the one the last character went to, which for a cursor on
// column 1 is the end of the row above.
void ScreenModel::EraseBeforeCursor() {
  if (cursor_col_ > 1) {
    --cursor_col_;
  } else if (cursor_row_ > 1) {
    --cursor_row_;
    cursor_col_ = kCols;
  } else {
    return;
  }
  WriteCell(cursor_row_, cursor_col_, ' ');
}

void ScreenModel::WriteCell(int row, int col, uint8_t ch) {
  const size_t i = Index(row, col);
  const Cell cell{ch, static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  if (cells_[i] == cell && !drawn_over_[i]) return;
  cells_[i] = cell;
  RenderCell(row, col);
  MarkCellDirty(row, col);
  MarkDrawnOverNeighboursDirty(row, col, 0, kCellWidth - 1, 0, kCellHeight - 1);
}

void ScreenModel::ScrollUp() {
  ++overruns_.scrolls;
  std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
  std::copy(drawn_over_.begin() + kCols, drawn_over_.end(), drawn_over_.begin());
  const size_t band = static_cast<size_t>(kWidth) * kCellHeight;
  std::copy(pixels_.begin() + static_cast<long>(band), pixels_.end(), pixels_.begin());
  const Cell blank{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  std::fill(cells_.end() - kCols, cells_.end(), blank);
  std::fill(drawn_over_.end() - kCols, drawn_over_.end(), false);
  std::fill(pixels_.end() - static_cast<long>(band), pixels_.end(), static_cast<uint8_t>(bg_));
  MarkAllDirty();
}

// Both modes keep the pixels as the picture of the grid, so the framebuffer is always what the
// screen shows; only graphics mode lets lines be drawn over it.
void ScreenModel::RenderCell(int row, int col) {
  const size_t i = Index(row, col);
  const Cell& cell = cells_[i];
  const Glyph& glyph = FontGlyph(cell.ch);
  uint8_t* line = &pixels_[static_cast<size_t>((row - 1) * kCellHeight) * kWidth +
                           static_cast<size_t>((col - 1) * kCellWidth)];
  for (int y = 0; y < kCellHeight; ++y, line += kWidth) {
    for (int x = 0; x < kCellWidth; ++x) {
      line[x] = (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0 ? cell.fg : cell.bg;
    }
  }
  drawn_over_[i] = false;
}

void ScreenModel::SetGraphicsMode() {
  mode_ = ScreenMode::kGraphics;
  draw_colour_ = fg_;
  ClearScreen();
}

// Pixels off the screen are dropped; the text screen has no pixels to draw on.
void ScreenModel::Plot(int x, int y, int colour) {
  if (mode_ != ScreenMode::kGraphics) return;
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
  uint8_t& pixel = pixels_[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
  const auto value = static_cast<uint8_t>(colour & 15);
  if (pixel == value) return;
  pixel = value;
  const int row = y / kCellHeight + 1;
  const int col = x / kCellWidth + 1;
  drawn_over_[Index(row, col)] = true;
  MarkCellDirty(row, col);
  MarkDrawnOverNeighboursDirty(row, col, x % kCellWidth, x % kCellWidth, y % kCellHeight,
                               y % kCellHeight);
}

const Cell& ScreenModel::CellAt(int row, int col) const {
  static const Cell kOutside{};
  if (row < 1 || row > kRows || col < 1 || col > kCols) return kOutside;
  return cells_[Index(row, col)];
}

uint8_t ScreenModel::PixelAt(int x, int y) const {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return 0;
  return pixels_[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
}

bool ScreenModel::CellDrawnOver(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return false;
  return drawn_over_[Index(row, col)];
}

std::string ScreenModel::RowText(int row) const {
  std::string text(kCols, ' ');
  if (row < 1 || row > kRows) return text;
  for (int col = 1; col <= kCols; ++col) {
    text[static_cast<size_t>(col - 1)] = static_cast<char>(CellAt(row, col).ch);
  }
  return text;
}

std::string ScreenModel::Dump() const {
  std::string dump;
  dump.reserve(static_cast<size_t>(kRows) * (kCols + 1));
  for (int row = 1; row <= kRows; ++row) {
    if (row > 1) dump += '\n';
    dump += RowText(row);
  }
  return dump;
}

bool ScreenModel::SavePng(const std::string& path) const {
  return WritePalettePng(path, kWidth, kHeight, pixels_, kEgaPalette);
}

std::vector<uint8_t> ScreenModel::PngBytes() const {
  return PalettePngBytes(kWidth, kHeight, pixels_, kEgaPalette);
}

bool ScreenModel::CellDirty(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return false;
  return dirty_[Index(row, col)];
}

void ScreenModel::ClearDirty() { dirty_.fill(false); }

void ScreenModel::RestoreCursor(const CursorState& s) {
  cursor_row_ = std::clamp(s.row, 1, kRows);
  cursor_col_ = std::clamp(s.col, 1, kCols + 1);
  SetColor(s.fg, s.bg);
}

void ScreenModel::MarkCellDirty(int row, int col) {
  dirty_[Index(row, col)] = true;
  ++generation_;
}

// A front-end that shows a drawn-over cell by its pixels looks across the cell's edges too (to
// join lines, and to give a line that straddles an edge to one cell), so a change of pixels near
// an edge changes what the cell beyond it may show. Pixels px0..px1, py0..py1 of the cell changed.
void ScreenModel::MarkDrawnOverNeighboursDirty(int row, int col, int px0, int px1, int py0,
                                               int py1) {
  auto mark = [this](int r, int c) {
    if (r >= 1 && r <= kRows && c >= 1 && c <= kCols && drawn_over_[Index(r, c)]) {
      MarkCellDirty(r, c);
    }
  };
  if (px0 < kLookAcrossEdge) mark(row, col - 1);
  if (px1 >= kCellWidth - kLookAcrossEdge) mark(row, col + 1);
  if (py0 < kLookAcrossEdge) mark(row - 1, col);
  if (py1 >= kCellHeight - kLookAcrossEdge) mark(row + 1, col);
}

void ScreenModel::MarkAllDirty() {
  dirty_.fill(true);
  ++generation_;
}

}  // namespace pelmo
