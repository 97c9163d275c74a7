#include "device/terminal/cell_classifier.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <span>
#include <unordered_map>

#include "device/cp437.h"
#include "device/font.h"

namespace pelmo {
namespace {

constexpr int kCellW = ScreenModel::kCellWidth;
constexpr int kCellH = ScreenModel::kCellHeight;
constexpr int kCellPixels = kCellW * kCellH;

// ---- Exact glyphs of the font ----

struct GlyphHash {
  size_t operator()(const Glyph& glyph) const {
    uint64_t hash = 1469598103934665603ULL;  // FNV-1a
    for (const uint8_t byte : glyph) hash = (hash ^ byte) * 1099511628211ULL;
    return static_cast<size_t>(hash);
  }
};

// The font's 256 pictures by their bits. Where characters share a picture the first one of this
// order wins: printable ASCII, then the upper half, then the control pictures.
using GlyphMap = std::unordered_map<Glyph, uint8_t, GlyphHash>;

GlyphMap BuildGlyphIndex() {
  GlyphMap map;
  auto add = [&map](int first, int last) {
    for (int ch = first; ch <= last; ++ch) {
      const Glyph& glyph = FontGlyph(static_cast<uint8_t>(ch));
      const bool blank = std::all_of(glyph.begin(), glyph.end(), [](uint8_t b) { return b == 0; });
      const bool full =
          std::all_of(glyph.begin(), glyph.end(), [](uint8_t b) { return b == 0xFF; });
      if (!blank && !full) map.emplace(glyph, static_cast<uint8_t>(ch));
    }
  };
  add(0x21, 0x7E);
  add(0x80, 0xFE);
  add(0x01, 0x1F);
  add(0x7F, 0x7F);
  return map;
}

const GlyphMap& GlyphIndex() {
  static const GlyphMap index = BuildGlyphIndex();
  return index;
}

// ---- Thin lines ----

// Bits set in a byte, by table: the build targets plain x86-64, where std::popcount is a call.
constexpr std::array<uint8_t, 256> kBitsSet = [] {
  std::array<uint8_t, 256> bits{};
  for (int i = 0; i < 256; ++i)
    bits[static_cast<size_t>(i)] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(i)));
  return bits;
}();

int Popcount(const Glyph& pattern) {
  int n = 0;
  for (const uint8_t row : pattern) n += kBitsSet[row];
  return n;
}

int Distance(const Glyph& a, const Glyph& b) {
  int n = 0;
  for (size_t y = 0; y < a.size(); ++y) n += kBitsSet[static_cast<uint8_t>(a[y] ^ b[y])];
  return n;
}

bool Bit(const Glyph& pattern, int x, int y) { return (pattern[y] & (0x80 >> x)) != 0; }

void Fill(Glyph& pattern, int x0, int x1, int y0, int y1) {  // inclusive bounds
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) pattern[y] = static_cast<uint8_t>(pattern[y] | (0x80 >> x));
  }
}

// Box-drawing characters by the arms that reach the cell's edges: 1 up, 2 down, 4 left, 8 right.
constexpr std::array<char32_t, 16> kBoxByArms = {
    0,         U'\u2575', U'\u2577', U'\u2502', U'\u2574', U'\u2518', U'\u2510', U'\u2524',
    U'\u2576', U'\u2514', U'\u250C', U'\u251C', U'\u2500', U'\u2534', U'\u252C', U'\u253C',
};

// Which of the pixels just beyond the cell's edges (past any part of a straddling line) are
// lines, as bit masks: bit y (1 << y) of left and right, bit x (0x80 >> x, as in a glyph row) of
// above and below.
struct EdgeContinues {
  uint32_t left = 0;
  uint32_t right = 0;
  uint32_t above = 0;
  uint32_t below = 0;
};

// Lines up to three pixels thick, one horizontal band and one vertical band at most, as the
// boxes and grid lines of the program's screens draw them. A vertical band is made of columns
// with a run of four pixels or more; what lies outside it on at most three rows is the
// horizontal band. The box character drawn from the arms must then explain the picture.
std::optional<char32_t> ThinLines(const Glyph& pattern, const EdgeContinues& beyond) {
  constexpr int kMinVerticalRun = 4;
  constexpr int kMaxThickness = 3;
  int vx0 = -1;
  int vx1 = -1;
  for (int x = 0; x < kCellW; ++x) {
    int run = 0;
    int longest = 0;
    for (int y = 0; y < kCellH; ++y) {
      run = Bit(pattern, x, y) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (longest < kMinVerticalRun) continue;
    if (vx0 >= 0 && x != vx1 + 1) return std::nullopt;  // two separate vertical lines
    if (vx0 < 0) vx0 = x;
    vx1 = x;
  }
  const bool vband = vx0 >= 0;
  if (vband && vx1 - vx0 + 1 > kMaxThickness) return std::nullopt;

  int hy0 = -1;
  int hy1 = -1;
  for (int y = 0; y < kCellH; ++y) {
    int outside = 0;
    for (int x = 0; x < kCellW; ++x) {
      if (Bit(pattern, x, y) && (!vband || x < vx0 || x > vx1)) ++outside;
    }
    if (outside < (vband ? 1 : 2)) continue;
    if (hy0 >= 0 && y != hy1 + 1) return std::nullopt;
    if (hy0 < 0) hy0 = y;
    hy1 = y;
  }
  const bool hband = hy0 >= 0;
  if (hband && hy1 - hy0 + 1 > kMaxThickness) return std::nullopt;
  // A thick band along the cell's edge is the border of a filled area (the foot of the graph's
  // bars), which a block shows better than a line through the middle.
  if (hband && hy1 - hy0 + 1 == kMaxThickness && (hy0 == 0 || hy1 == kCellH - 1)) {
    return std::nullopt;
  }
  if (vband && vx1 - vx0 + 1 == kMaxThickness && (vx0 == 0 || vx1 == kCellW - 1)) {
    return std::nullopt;
  }
  if (!vband && !hband) return std::nullopt;

  bool left = false;
  bool right = false;
  bool up = false;
  bool down = false;
  // A band that touches an edge is an arm there, unless the crossing band lies along that edge;
  // then only the next cell can tell a tee (the line goes on) from a corner.
  for (int y = hy0; hband && y <= hy1; ++y) {
    const bool at_left = vband && vx0 == 0;
    const bool at_right = vband && vx1 == kCellW - 1;
    left = left || (Bit(pattern, 0, y) && (!at_left || (beyond.left >> y & 1) != 0));
    right = right || (Bit(pattern, kCellW - 1, y) && (!at_right || (beyond.right >> y & 1) != 0));
  }
  for (int x = vx0; vband && x <= vx1; ++x) {
    const bool at_top = hband && hy0 == 0;
    const bool at_bottom = hband && hy1 == kCellH - 1;
    const uint32_t bit = 0x80u >> x;
    up = up || (Bit(pattern, x, 0) && (!at_top || (beyond.above & bit) != 0));
    down = down || (Bit(pattern, x, kCellH - 1) && (!at_bottom || (beyond.below & bit) != 0));
  }
  const int arms = (up ? 1 : 0) | (down ? 2 : 0) | (left ? 4 : 0) | (right ? 8 : 0);
  if (arms == 0) return std::nullopt;  // a stroke that touches no edge is a speck

  Glyph ideal{};
  if (vband) {
    int top = kCellH;
    int bottom = -1;
    for (int y = 0; y < kCellH; ++y) {
      for (int x = vx0; x <= vx1; ++x) {
        if (Bit(pattern, x, y)) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    const int y0 = up ? 0 : hband ? std::min(hy0, top) : top;
    const int y1 = down ? kCellH - 1 : hband ? std::max(hy1, bottom) : bottom;
    Fill(ideal, vx0, vx1, y0, y1);
  }
  if (hband) {
    int first = kCellW;
    int last = -1;
    for (int y = hy0; y <= hy1; ++y) {
      for (int x = 0; x < kCellW; ++x) {
        if (Bit(pattern, x, y)) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    }
    const int x0 = left ? 0 : vband ? std::min(vx0, first) : first;
    const int x1 = right ? kCellW - 1 : vband ? std::max(vx1, last) : last;
    Fill(ideal, x0, x1, hy0, hy1);
  }
  const int tolerance = 2 + Popcount(pattern) / 8;
  if (Distance(pattern, ideal) > tolerance) return std::nullopt;
  return kBoxByArms[static_cast<size_t>(arms)];
}

// ---- Lines that straddle a cell edge ----

// A line one to three pixels thick may lie across the edge between two cells, as the meter box's
// right edge with its shadow does (one pixel column in the last screen column, two in the one
// before). Both cells would show it, a doubled line where the picture has one; so the line goes
// to the cell that holds more of it (on a tie the one to the left or above), and the other drops
// its part. The owner looks for a crossing line past the other cell's part.

// The non-background pixels around the cell, by depth (0 next to the edge), in the bit layout
// of EdgeContinues.
struct SurroundBits {
  std::array<uint32_t, kSurroundDepth> left{};
  std::array<uint32_t, kSurroundDepth> right{};
  std::array<uint32_t, kSurroundDepth> above{};
  std::array<uint32_t, kSurroundDepth> below{};
};

constexpr int kMinLineRun = 4;  // pixels in a row that make a line along an edge

int LongestRun(uint32_t bits) {
  int longest = 0;
  for (int run = 0; bits != 0; bits >>= 1) {
    run = (bits & 1) != 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

uint32_t ColumnBits(const Glyph& pattern, int x) {
  uint32_t bits = 0;
  for (int y = 0; y < kCellH; ++y) {
    if (Bit(pattern, x, y)) bits |= 1u << y;
  }
  return bits;
}

// One edge of the cell seen as its own lines (inward from the edge) and the neighbour's (outward).
struct EdgeLine {
  int ours = 0;    // pixel columns (or rows) of this cell in a line along the edge
  int theirs = 0;  // pixel columns (or rows) of the neighbour in the same line
};

// How thick the line along an edge is on either side: the lines next to the edge that run along
// it together with the cell's outermost one. `inward(i)` is the i-th line of the cell from the
// edge, `outward` the neighbour's, nearest first.
template <typename Inward>
EdgeLine LineAlongEdge(Inward inward, int inward_count,
                       const std::array<uint32_t, kSurroundDepth>& outward) {
  EdgeLine line;
  const uint32_t edge = inward(0);
  if (LongestRun(edge) < kMinLineRun) return line;
  auto joins = [edge](uint32_t bits) { return LongestRun(bits & edge) >= kMinLineRun; };
  while (line.ours < inward_count && joins(inward(line.ours))) ++line.ours;
  while (line.theirs < kSurroundDepth && joins(outward[static_cast<size_t>(line.theirs)])) {
    ++line.theirs;
  }
  return line;
}

constexpr int kMaxStraddleThickness = 3;

bool Straddles(const EdgeLine& line) {
  return line.ours > 0 && line.theirs > 0 && line.ours + line.theirs <= kMaxStraddleThickness;
}

// Drops this cell's part of straddling lines that the neighbours own, and tells ThinLines where
// a line goes on beyond each edge (past the neighbour's part of a line this cell owns). A pixel
// of a dropped part stays where a line crosses on through it into the cell.
EdgeContinues ResolveStraddlingLines(Glyph& pattern, const SurroundBits& around) {
  auto column = [&pattern](int x) { return ColumnBits(pattern, x); };
  auto row = [&pattern](int y) { return static_cast<uint32_t>(pattern[static_cast<size_t>(y)]); };
  const EdgeLine left = LineAlongEdge(column, kCellW, around.left);
  const EdgeLine right =
      LineAlongEdge([&](int i) { return column(kCellW - 1 - i); }, kCellW, around.right);
  const EdgeLine top = LineAlongEdge(row, kCellH, around.above);
  const EdgeLine bottom =
      LineAlongEdge([&](int i) { return row(kCellH - 1 - i); }, kCellH, around.below);

  const Glyph before = pattern;
  auto drop_columns = [&](int first, int last, int inner) {
    for (int y = 0; y < kCellH; ++y) {
      if (Bit(before, inner, y)) continue;
      for (int x = first; x <= last; ++x) {
        pattern[static_cast<size_t>(y)] &= static_cast<uint8_t>(~(0x80u >> x));
      }
    }
  };
  auto drop_rows = [&](int first, int last, int inner) {
    for (int y = first; y <= last; ++y) {
      pattern[static_cast<size_t>(y)] &= before[static_cast<size_t>(inner)];
    }
  };
  const bool drop_left = Straddles(left) && left.theirs >= left.ours;
  const bool drop_right = Straddles(right) && right.theirs > right.ours;
  const bool drop_top = Straddles(top) && top.theirs >= top.ours;
  const bool drop_bottom = Straddles(bottom) && bottom.theirs > bottom.ours;
  if (drop_left) drop_columns(0, left.ours - 1, left.ours);
  if (drop_right) drop_columns(kCellW - right.ours, kCellW - 1, kCellW - 1 - right.ours);
  if (drop_top) drop_rows(0, top.ours - 1, top.ours);
  if (drop_bottom) drop_rows(kCellH - bottom.ours, kCellH - 1, kCellH - 1 - bottom.ours);

  auto past = [](const EdgeLine& line, bool dropped, const auto& bits) {
    const int depth = Straddles(line) && !dropped ? line.theirs : 0;
    return depth < kSurroundDepth ? bits[static_cast<size_t>(depth)] : 0u;
  };
  return {past(left, drop_left, around.left), past(right, drop_right, around.right),
          past(top, drop_top, around.above), past(bottom, drop_bottom, around.below)};
}

// ---- Specks and blocks ----

// A few scattered pixels, which no block shows, as braille dots: 2 dots across, 4 down.
constexpr int kMaxSpeckPixels = 8;
constexpr std::array<int, 5> kBrailleRowEdges = {0, 4, 7, 11, 14};
// Dot bits of the braille block by (column, row).
constexpr std::array<std::array<int, 4>, 2> kBrailleDot = {
    {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}}};

char32_t Braille(const Glyph& pattern) {
  int dots = 0;
  for (int y = 0; y < kCellH; ++y) {
    int band = 0;
    while (y >= kBrailleRowEdges[band + 1]) ++band;
    for (int x = 0; x < kCellW; ++x) {
      if (Bit(pattern, x, y)) dots |= kBrailleDot[x / 4][band];
    }
  }
  return U'\u2800' + static_cast<char32_t>(dots);
}

struct Rect {  // half-open pixel ranges
  int x0, x1, y0, y1;
};
constexpr Rect kNoRect{0, 0, 0, 0};

struct BlockShape {
  char32_t glyph;
  Rect a;
  Rect b;
};

// The block elements terminals draw exactly; eighths of the 14 rows round to whole pixels.
constexpr std::array kBlockShapes = {
    BlockShape{U' ', kNoRect, kNoRect},
    BlockShape{U'\u2584', {0, 8, 7, 14}, kNoRect},   // lower half
    BlockShape{U'\u2580', {0, 8, 0, 7}, kNoRect},    // upper half
    BlockShape{U'\u258C', {0, 4, 0, 14}, kNoRect},   // left half
    BlockShape{U'\u2590', {4, 8, 0, 14}, kNoRect},   // right half
    BlockShape{U'\u2581', {0, 8, 12, 14}, kNoRect},  // lower eighths
    BlockShape{U'\u2582', {0, 8, 10, 14}, kNoRect},
    BlockShape{U'\u2583', {0, 8, 9, 14}, kNoRect},
    BlockShape{U'\u2585', {0, 8, 5, 14}, kNoRect},
    BlockShape{U'\u2586', {0, 8, 3, 14}, kNoRect},
    BlockShape{U'\u2587', {0, 8, 2, 14}, kNoRect},
    BlockShape{U'\u2594', {0, 8, 0, 2}, kNoRect},   // upper eighth
    BlockShape{U'\u258F', {0, 1, 0, 14}, kNoRect},  // left eighths
    BlockShape{U'\u258E', {0, 2, 0, 14}, kNoRect},
    BlockShape{U'\u258D', {0, 3, 0, 14}, kNoRect},
    BlockShape{U'\u258B', {0, 5, 0, 14}, kNoRect},
    BlockShape{U'\u258A', {0, 6, 0, 14}, kNoRect},
    BlockShape{U'\u2589', {0, 7, 0, 14}, kNoRect},
    BlockShape{U'\u2595', {7, 8, 0, 14}, kNoRect},  // right eighth
    BlockShape{U'\u2598', {0, 4, 0, 7}, kNoRect},   // quadrants
    BlockShape{U'\u259D', {4, 8, 0, 7}, kNoRect},
    BlockShape{U'\u2596', {0, 4, 7, 14}, kNoRect},
    BlockShape{U'\u2597', {4, 8, 7, 14}, kNoRect},
    BlockShape{U'\u259A', {0, 4, 0, 7}, {4, 8, 7, 14}},
    BlockShape{U'\u259E', {4, 8, 0, 7}, {0, 4, 7, 14}},
    BlockShape{U'\u2599', {0, 4, 0, 14}, {4, 8, 7, 14}},
    BlockShape{U'\u259B', {0, 8, 0, 7}, {0, 4, 7, 14}},
    BlockShape{U'\u259C', {0, 8, 0, 7}, {4, 8, 7, 14}},
    BlockShape{U'\u259F', {0, 8, 7, 14}, {4, 8, 0, 7}},
};

Glyph ShapeBits(const BlockShape& shape) {
  Glyph bits{};
  for (const Rect& r : {shape.a, shape.b}) {
    if (r.x1 > r.x0 && r.y1 > r.y0) Fill(bits, r.x0, r.x1 - 1, r.y0, r.y1 - 1);
  }
  return bits;
}

struct NearestBlock {
  char32_t glyph;
  bool inverted;  // the block stands for the background's pixels
};

// The block nearest to the picture in either polarity, so that a cell mostly covered by a bar
// gets the block of the bar even when the bar's colour is the more frequent one.
NearestBlock Nearest(const Glyph& pattern) {
  static const auto shapes = [] {
    std::array<Glyph, kBlockShapes.size()> bits{};
    for (size_t i = 0; i < kBlockShapes.size(); ++i) bits[i] = ShapeBits(kBlockShapes[i]);
    return bits;
  }();
  NearestBlock best{U' ', false};
  int best_distance = kCellPixels + 1;
  for (size_t i = 0; i < kBlockShapes.size(); ++i) {
    const int d = Distance(pattern, shapes[i]);
    if (d < best_distance) {
      best = {kBlockShapes[i].glyph, false};
      best_distance = d;
    }
    if (kCellPixels - d < best_distance) {
      best = {kBlockShapes[i].glyph, true};
      best_distance = kCellPixels - d;
    }
  }
  return best;
}

// ---- Text under drawing ----

// The cell's character, when the pixels drawn over it leave it readable (TerminalCellFor).
std::optional<TerminalCell> TextThatStillReads(const Cell& cell, const CellPixels& pixels) {
  const Glyph& glyph = FontGlyph(cell.ch);
  const auto fg = static_cast<uint8_t>(cell.fg & 15);
  int ink = 0;
  int ink_kept = 0;
  std::array<int, 16> others{};
  for (int y = 0; y < kCellH; ++y) {
    for (int x = 0; x < kCellW; ++x) {
      const uint8_t pixel = pixels[static_cast<size_t>(y * kCellW + x)] & 15;
      if (Bit(glyph, x, y)) {
        ++ink;
        if (pixel == fg) ++ink_kept;
      } else {
        ++others[pixel];
      }
    }
  }
  if (ink == 0 || ink_kept * 2 < ink) return std::nullopt;
  const auto ground =
      static_cast<uint8_t>(std::max_element(others.begin(), others.end()) - others.begin());
  if (ground == fg) return std::nullopt;
  return TerminalCell{Cp437ToUnicode(cell.ch), fg, ground};
}

}  // namespace

TerminalCell ClassifyCellPixels(const CellPixels& pixels, const CellSurround* surround) {
  // Most drawn-over cells of a graph are one colour all over.
  const uint8_t first = pixels[0] & 15;
  if (std::all_of(pixels.begin(), pixels.end(), [first](uint8_t p) { return (p & 15) == first; })) {
    return {U' ', first, first};
  }
  // Four tallies side by side, so that runs of one colour do not wait on one counter.
  std::array<std::array<int, 16>, 4> tallies{};
  for (size_t i = 0; i < pixels.size(); i += 4) {
    for (size_t k = 0; k < 4; ++k) ++tallies[k][pixels[i + k] & 15];
  }
  std::array<int, 16> counts{};
  for (size_t c = 0; c < counts.size(); ++c) {
    counts[c] = tallies[0][c] + tallies[1][c] + tallies[2][c] + tallies[3][c];
  }
  uint8_t bg = 0;
  for (uint8_t c = 1; c < 16; ++c) {
    if (counts[c] > counts[bg]) bg = c;
  }
  uint8_t fg = bg == 0 ? 1 : 0;
  for (uint8_t c = 0; c < 16; ++c) {
    if (c != bg && counts[c] > counts[fg]) fg = c;
  }

  Glyph pattern{};
  for (int y = 0; y < kCellH; ++y) {
    for (int x = 0; x < kCellW; ++x) {
      if ((pixels[static_cast<size_t>(y * kCellW + x)] & 15) != bg) {
        pattern[y] = static_cast<uint8_t>(pattern[y] | (0x80 >> x));
      }
    }
  }
  const auto& index = GlyphIndex();
  if (const auto it = index.find(pattern); it != index.end()) {
    return {Cp437ToUnicode(it->second), fg, bg};
  }
  Glyph inverse{};
  for (size_t y = 0; y < pattern.size(); ++y) inverse[y] = static_cast<uint8_t>(~pattern[y]);
  if (const auto it = index.find(inverse); it != index.end()) {
    return {Cp437ToUnicode(it->second), bg, fg};
  }
  SurroundBits around;
  if (surround != nullptr) {
    auto not_bg = [bg](int pixel) { return pixel >= 0 && (pixel & 15) != bg; };
    for (size_t d = 0; d < kSurroundDepth; ++d) {
      for (size_t y = 0; y < kCellH; ++y) {
        if (not_bg(surround->left[d][y])) around.left[d] |= 1u << y;
        if (not_bg(surround->right[d][y])) around.right[d] |= 1u << y;
      }
      for (size_t x = 0; x < kCellW; ++x) {
        if (not_bg(surround->above[d][x])) around.above[d] |= 0x80u >> x;
        if (not_bg(surround->below[d][x])) around.below[d] |= 0x80u >> x;
      }
    }
  }
  const EdgeContinues beyond = ResolveStraddlingLines(pattern, around);
  if (Popcount(pattern) == 0) return {U' ', bg, bg};
  if (const auto line = ThinLines(pattern, beyond)) return {*line, fg, bg};
  if (Popcount(pattern) <= kMaxSpeckPixels) return {Braille(pattern), fg, bg};
  const NearestBlock block = Nearest(pattern);
  if (block.inverted) return {block.glyph, bg, fg};
  return {block.glyph, fg, bg};
}

// What the terminal shows for a cell. In text mode, and for a cell that nothing was drawn over
// since its text was written, the cell is its character in its colours. A cell of the graphics
// screen that was drawn over holds text drawn with the 8x14 font and pixels drawn by the line
// language; the terminal shows it as text where the text still reads, and only a pixel-only cell
// as what its pixels look like:
// - Text that reads: the character has ink, at least half of its ink pixels still hold the
//   text's colour (a bar beside a small glyph such as the point of a label hides some of it),
//   and the colour of most of the cell's other pixels differs from the text's.
//   The cell is then the character in the text's colour on that colour, so a label stays a
//   label when a grid line or a bar's tip crosses it (the line is lost in that cell; the picture
//   shows the label over it too).
// - Otherwise (a blank, or text the drawing has covered) the pixels are classified by
//   ClassifyCellPixels: a glyph of the font, box-drawing lines, braille specks or a block, with
//   the pixels around the cell to join lines across its edges.
TerminalCell TerminalCellFor(const ScreenModel& screen, int row, int col) {
  const Cell& cell = screen.CellAt(row, col);
  if (screen.mode() == ScreenMode::kText || !screen.CellDrawnOver(row, col)) {
    return {Cp437ToUnicode(cell.ch), static_cast<uint8_t>(cell.fg & 15),
            static_cast<uint8_t>(cell.bg & 15)};
  }
  CellPixels pixels{};
  const int x0 = (col - 1) * kCellW;
  const int y0 = (row - 1) * kCellH;
  for (int y = 0; y < kCellH; ++y) {
    for (int x = 0; x < kCellW; ++x) {
      pixels[static_cast<size_t>(y * kCellW + x)] = screen.PixelAt(x0 + x, y0 + y);
    }
  }
  if (const auto text = TextThatStillReads(cell, pixels)) return *text;
  // Straight from the framebuffer: every cell of a full repaint reads its surround.
  const std::span<const uint8_t> frame = screen.pixels();
  auto pixel = [frame](int x, int y) {
    if (x < 0 || x >= ScreenModel::kWidth || y < 0 || y >= ScreenModel::kHeight) return -1;
    return static_cast<int>(frame[static_cast<size_t>(y * ScreenModel::kWidth + x)]);
  };
  CellSurround surround{};
  for (int d = 0; d < kSurroundDepth; ++d) {
    const auto depth = static_cast<size_t>(d);
    for (int y = 0; y < kCellH; ++y) {
      surround.left[depth][static_cast<size_t>(y)] = pixel(x0 - 1 - d, y0 + y);
      surround.right[depth][static_cast<size_t>(y)] = pixel(x0 + kCellW + d, y0 + y);
    }
    for (int x = 0; x < kCellW; ++x) {
      surround.above[depth][static_cast<size_t>(x)] = pixel(x0 + x, y0 - 1 - d);
      surround.below[depth][static_cast<size_t>(x)] = pixel(x0 + x, y0 + kCellH + d);
    }
  }
  return ClassifyCellPixels(pixels, &surround);
}

}  // namespace pelmo
