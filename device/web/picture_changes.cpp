#include "device/web/picture_changes.h"

#include <algorithm>
#include <array>

#include "device/font.h"
#include "device/png_writer.h"

namespace pelmo {
namespace {

constexpr int kRows = ScreenModel::kRows;
constexpr int kCols = ScreenModel::kCols;
constexpr int kCellWidth = ScreenModel::kCellWidth;
constexpr int kCellHeight = ScreenModel::kCellHeight;
constexpr int kWidth = ScreenModel::kWidth;

// Unchanged columns between two changes that make two rectangles of one: a rectangle's own
// bytes cost less than this many unchanged cells sent again.
constexpr int kSplitGapCells = 8;
// Runs of pixels as long as this are small enough that a PNG of them is not worth making: its
// own bytes alone come to more.
constexpr size_t kRunsWorthAPng = 96;
// A pixel run's byte: the colour above, the length below; the longest a byte says alone, and
// the longest with the byte after it.
constexpr int kShortRunLimit = 15;
constexpr int kLongestPixelRun = 16 + 255;

size_t PixelIndex(int x, int y) { return static_cast<size_t>(y) * kWidth + static_cast<size_t>(x); }
size_t CellIndex(int row, int col) { return static_cast<size_t>(row * kCols + col); }

bool CellChanged(std::span<const uint8_t> before, std::span<const uint8_t> after, int row,
                 int col) {
  for (int y = row * kCellHeight; y < (row + 1) * kCellHeight; ++y) {
    const size_t at = PixelIndex(col * kCellWidth, y);
    if (!std::equal(before.begin() + static_cast<long>(at),
                    before.begin() + static_cast<long>(at + kCellWidth),
                    after.begin() + static_cast<long>(at))) {
      return true;
    }
  }
  return false;
}

// Whether the cell's pixels are exactly its character in its colours, as the page draws it.
bool CellIsItsCharacter(std::span<const uint8_t> picture, const Cell& cell, int row, int col) {
  const Glyph& glyph = FontGlyph(cell.ch);
  for (int y = 0; y < kCellHeight; ++y) {
    const size_t at = PixelIndex(col * kCellWidth, row * kCellHeight + y);
    for (int x = 0; x < kCellWidth; ++x) {
      const bool lit = (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
      if (picture[at + static_cast<size_t>(x)] != (lit ? cell.fg : cell.bg)) return false;
    }
  }
  return true;
}

// Which cells are in question, row by row from the top.
struct CellMarks {
  std::array<bool, static_cast<size_t>(kRows) * kCols> marks{};
  bool& at(int row, int col) { return marks[CellIndex(row, col)]; }
  bool at(int row, int col) const { return marks[CellIndex(row, col)]; }
  bool AnyInRow(int row) const {
    return std::any_of(marks.begin() + row * kCols, marks.begin() + (row + 1) * kCols,
                       [](bool mark) { return mark; });
  }
};

CellMarks ChangedCells(std::span<const uint8_t> before, std::span<const uint8_t> after) {
  CellMarks changed;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col)
      changed.at(row, col) = CellChanged(before, after, row, col);
  }
  return changed;
}

// The column ranges of one run of rows that hold marked cells, split at wide unmarked gaps.
void AddAreasOfRows(const CellMarks& marked, int first_row, int last_row,
                    std::vector<PictureArea>& areas) {
  std::array<bool, kCols> any{};
  for (int row = first_row; row <= last_row; ++row) {
    for (int col = 0; col < kCols; ++col) any[static_cast<size_t>(col)] |= marked.at(row, col);
  }
  auto add = [&](int first_col, int last_col) {
    areas.push_back({first_col * kCellWidth, first_row * kCellHeight,
                     (last_col - first_col + 1) * kCellWidth,
                     (last_row - first_row + 1) * kCellHeight});
  };
  int start = -1;
  int last = -1;
  for (int col = 0; col < kCols; ++col) {
    if (!any[static_cast<size_t>(col)]) continue;
    if (start >= 0 && col - last - 1 >= kSplitGapCells) {
      add(start, last);
      start = -1;
    }
    if (start < 0) start = col;
    last = col;
  }
  if (start >= 0) add(start, last);
}

std::vector<PictureArea> AreasOfCells(const CellMarks& marked) {
  std::vector<PictureArea> areas;
  for (int row = 0; row < kRows;) {
    if (!marked.AnyInRow(row)) {
      ++row;
      continue;
    }
    int last = row;
    while (last + 1 < kRows && marked.AnyInRow(last + 1)) ++last;
    AddAreasOfRows(marked, row, last, areas);
    row = last + 1;
  }
  return areas;
}

// The smallest rectangle inside `area` that holds every pixel that differs.
PictureArea ChangedPixelsWithin(std::span<const uint8_t> before, std::span<const uint8_t> after,
                                const PictureArea& area) {
  int left = area.x + area.width;
  int right = area.x - 1;
  int top = area.y + area.height;
  int bottom = area.y - 1;
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      if (before[PixelIndex(x, y)] == after[PixelIndex(x, y)]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < left) return {area.x, area.y, 0, 0};
  return {left, top, right - left + 1, bottom - top + 1};
}

void PutUint16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

std::vector<uint8_t> AreaHeader(uint8_t kind, const PictureArea& area) {
  std::vector<uint8_t> message{kind};
  PutUint16(message, area.x);
  PutUint16(message, area.y);
  PutUint16(message, area.width);
  PutUint16(message, area.height);
  return message;
}

std::vector<uint8_t> PixelsOf(std::span<const uint8_t> picture, const PictureArea& area) {
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
  for (int y = area.y; y < area.y + area.height; ++y) {
    const auto row = picture.begin() + static_cast<long>(PixelIndex(area.x, y));
    pixels.insert(pixels.end(), row, row + area.width);
  }
  return pixels;
}

// A rectangle of few colours (most are two: text on its ground) is sent with a palette of just
// those, which takes fewer bits a pixel and fewer bytes of palette: its pixels become indices
// into it, the colours staying those of the F12 picture.
std::vector<uint32_t> OwnPalette(std::vector<uint8_t>& pixels) {
  std::array<bool, 16> used{};
  for (uint8_t& p : pixels) {
    p &= 15;
    used[p] = true;
  }
  std::array<uint8_t, 16> slot{};
  std::vector<uint32_t> palette;
  for (size_t colour = 0; colour < used.size(); ++colour) {
    if (!used[colour]) continue;
    slot[colour] = static_cast<uint8_t>(palette.size());
    palette.push_back(kEgaPalette[colour]);
  }
  for (uint8_t& p : pixels) p = slot[p];
  return palette;
}

void PutPixelRun(std::vector<uint8_t>& out, uint8_t colour, int length) {
  const auto high = static_cast<uint8_t>((colour & 15) << 4);
  if (length <= kShortRunLimit) {
    out.push_back(static_cast<uint8_t>(high | (length - 1)));
  } else {
    out.push_back(static_cast<uint8_t>(high | kShortRunLimit));
    out.push_back(static_cast<uint8_t>(length - 16));
  }
}

// A text segment: where it starts, then its cells; with kRepeatedCell in the count, one cell
// that fills them all.
constexpr uint8_t kRepeatedCell = 0x80;
static_assert(kCols < kRepeatedCell, "a row's cells fit a segment's count");
// Cells alike in a row as many as this go as one repeated cell: fewer bytes than each of them,
// with the segment header the cells after them then need.
constexpr int kCellsWorthRepeating = 5;

uint8_t ColoursByte(const Cell& cell) {
  return static_cast<uint8_t>((cell.fg & 15) | (cell.bg & 15) << 4);
}

void PutCellSegment(std::vector<uint8_t>& out, const CellGrid& cells, int row, int first, int last,
                    bool repeated) {
  out.push_back(static_cast<uint8_t>(row));
  out.push_back(static_cast<uint8_t>(first));
  const int count = last - first + 1;
  out.push_back(static_cast<uint8_t>(repeated ? (count | kRepeatedCell) : count));
  for (int col = first; col <= (repeated ? first : last); ++col) {
    const Cell& cell = cells[CellIndex(row, col)];
    out.push_back(cell.ch);
    out.push_back(ColoursByte(cell));
  }
}

// The cells first..last of a row, with long stretches of one cell (a cleared line) repeated.
void PutCellRun(std::vector<uint8_t>& out, const CellGrid& cells, int row, int first, int last) {
  int literal = first;
  for (int col = first; col <= last;) {
    int same = col;
    while (same + 1 <= last && cells[CellIndex(row, same + 1)] == cells[CellIndex(row, col)])
      ++same;
    if (same - col + 1 >= kCellsWorthRepeating) {
      if (literal < col) PutCellSegment(out, cells, row, literal, col - 1, false);
      PutCellSegment(out, cells, row, col, same, true);
      literal = same + 1;
    }
    col = same + 1;
  }
  if (literal <= last) PutCellSegment(out, cells, row, literal, last, false);
}

// One row of the text message: the changed character cells of the row, as runs. A run goes on
// over one cell in between that is its character too, which costs less than starting another.
void PutCellRunsOfRow(std::vector<uint8_t>& out, const CellMarks& send,
                      std::span<const uint8_t> picture, const CellGrid& cells, int row) {
  for (int col = 0; col < kCols;) {
    if (!send.at(row, col)) {
      ++col;
      continue;
    }
    int last = col;
    while (last + 1 < kCols) {
      if (send.at(row, last + 1)) {
        ++last;
      } else if (last + 2 < kCols && send.at(row, last + 2) &&
                 CellIsItsCharacter(picture, cells[CellIndex(row, last + 1)], row, last + 1)) {
        last += 2;
      } else {
        break;
      }
    }
    PutCellRun(out, cells, row, col, last);
    col = last + 1;
  }
}

// The smaller of the two ways to send an area's pixels.
std::vector<uint8_t> PixelAreaMessage(std::span<const uint8_t> picture, const PictureArea& area) {
  std::vector<uint8_t> runs = PixelRunsMessage(picture, area);
  if (runs.size() <= kRunsWorthAPng) return runs;
  std::vector<uint8_t> png = PngAreaMessage(picture, area);
  return png.size() < runs.size() ? png : runs;
}

}  // namespace

CellGrid CellsOf(const ScreenModel& screen) {
  CellGrid cells;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col)
      cells[CellIndex(row, col)] = screen.CellAt(row + 1, col + 1);
  }
  return cells;
}

std::vector<PictureArea> ChangedAreas(std::span<const uint8_t> before,
                                      std::span<const uint8_t> after) {
  const size_t size = static_cast<size_t>(kWidth) * ScreenModel::kHeight;
  if (before.size() < size || after.size() < size) return {{0, 0, kWidth, ScreenModel::kHeight}};
  return AreasOfCells(ChangedCells(before, after));
}

std::vector<uint8_t> PngAreaMessage(std::span<const uint8_t> picture, const PictureArea& area) {
  std::vector<uint8_t> pixels = PixelsOf(picture, area);
  const std::vector<uint32_t> palette = OwnPalette(pixels);
  const std::vector<uint8_t> png = PalettePngBytes(area.width, area.height, pixels, palette);
  std::vector<uint8_t> message = AreaHeader(kPngAreaKind, area);
  message.insert(message.end(), png.begin(), png.end());
  return message;
}

std::vector<uint8_t> PixelRunsMessage(std::span<const uint8_t> picture, const PictureArea& area) {
  std::vector<uint8_t> message = AreaHeader(kPixelRunsKind, area);
  const std::vector<uint8_t> pixels = PixelsOf(picture, area);
  for (size_t at = 0; at < pixels.size();) {
    size_t end = at + 1;
    while (end < pixels.size() && pixels[end] == pixels[at] &&
           end - at < static_cast<size_t>(kLongestPixelRun)) {
      ++end;
    }
    PutPixelRun(message, pixels[at], static_cast<int>(end - at));
    at = end;
  }
  return message;
}

std::vector<uint8_t> FontMessage() {
  std::vector<uint8_t> message{kFontKind, kCellWidth, kCellHeight};
  for (const uint32_t colour : kEgaPalette) {
    for (int shift = 16; shift >= 0; shift -= 8)
      message.push_back(static_cast<uint8_t>(colour >> shift));
  }
  for (int ch = 0; ch < 256; ++ch) {
    const Glyph& glyph = FontGlyph(static_cast<uint8_t>(ch));
    message.insert(message.end(), glyph.begin(), glyph.end());
  }
  return message;
}

std::vector<std::vector<uint8_t>> ChangeMessages(std::span<const uint8_t> before,
                                                 std::span<const uint8_t> after,
                                                 const CellGrid& cells) {
  const size_t size = static_cast<size_t>(kWidth) * ScreenModel::kHeight;
  if (after.size() < size) return {};
  if (before.size() < size) return {PngAreaMessage(after, {0, 0, kWidth, ScreenModel::kHeight})};

  // A changed cell goes as text where its pixels are its character, else with the pixels.
  const CellMarks changed = ChangedCells(before, after);
  CellMarks as_text;
  CellMarks as_pixels;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      if (!changed.at(row, col)) continue;
      const bool text = CellIsItsCharacter(after, cells[CellIndex(row, col)], row, col);
      as_text.at(row, col) = text;
      as_pixels.at(row, col) = !text;
    }
  }

  std::vector<std::vector<uint8_t>> messages;
  std::vector<uint8_t> text{kTextCellsKind};
  for (int row = 0; row < kRows; ++row) PutCellRunsOfRow(text, as_text, after, cells, row);
  if (text.size() > 1) messages.push_back(std::move(text));
  for (const PictureArea& area : AreasOfCells(as_pixels)) {
    const PictureArea tight = ChangedPixelsWithin(before, after, area);
    if (tight.width > 0) messages.push_back(PixelAreaMessage(after, tight));
  }
  return messages;
}

}  // namespace pelmo
