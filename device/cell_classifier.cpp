#include "device/cell_classifier.h"

#include <algorithm>
#include <bit>
#include <optional>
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

// Which of the pixels around the cell are lines, as bit masks: bit y of left and right, bit x
// of above and below.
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
    up = up || (Bit(pattern, x, 0) && (!at_top || (beyond.above >> x & 1) != 0));
    down = down || (Bit(pattern, x, kCellH - 1) && (!at_bottom || (beyond.below >> x & 1) != 0));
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
  EdgeContinues beyond;
  if (surround != nullptr) {
    auto mask = [bg](const auto& edge) {
      uint32_t bits = 0;
      for (size_t i = 0; i < edge.size(); ++i) {
        if (edge[i] >= 0 && (edge[i] & 15) != bg) bits |= 1u << i;
      }
      return bits;
    };
    beyond = {mask(surround->left), mask(surround->right), mask(surround->above),
              mask(surround->below)};
  }
  if (const auto line = ThinLines(pattern, beyond)) return {*line, fg, bg};
  if (Popcount(pattern) <= kMaxSpeckPixels) return {Braille(pattern), fg, bg};
  const NearestBlock block = Nearest(pattern);
  if (block.inverted) return {block.glyph, bg, fg};
  return {block.glyph, fg, bg};
}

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
  auto pixel = [&screen](int x, int y) {
    if (x < 0 || x >= ScreenModel::kWidth || y < 0 || y >= ScreenModel::kHeight) return -1;
    return static_cast<int>(screen.PixelAt(x, y));
  };
  CellSurround surround{};
  for (int y = 0; y < kCellH; ++y) {
    surround.left[static_cast<size_t>(y)] = pixel(x0 - 1, y0 + y);
    surround.right[static_cast<size_t>(y)] = pixel(x0 + kCellW, y0 + y);
  }
  for (int x = 0; x < kCellW; ++x) {
    surround.above[static_cast<size_t>(x)] = pixel(x0 + x, y0 - 1);
    surround.below[static_cast<size_t>(x)] = pixel(x0 + x, y0 + kCellH);
  }
  return ClassifyCellPixels(pixels, &surround);
}

}  // namespace pelmo
