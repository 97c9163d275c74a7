#include "device/terminal_frontend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "device/cp437.h"
#include "device/device_error.h"
#include "device/font.h"

namespace pelmo {
namespace {

constexpr int kRows = ScreenModel::kRows;
constexpr int kCols = ScreenModel::kCols;
constexpr int kCellW = ScreenModel::kCellWidth;
constexpr int kCellH = ScreenModel::kCellHeight;
constexpr int kCellPixels = kCellW * kCellH;

// ---- Colours ----

// The EGA palette counts blue, green, cyan, red, magenta, brown, grey; ANSI counts red, green,
// yellow, blue, magenta, cyan, white. The bright half of each is the same order plus eight.
constexpr std::array<int, 8> kAnsiOfEga = {0, 4, 2, 6, 1, 5, 3, 7};

// A blank shows only its background, so its foreground is left to whatever is set.
constexpr uint8_t kAnyColour = 0xFF;

bool IsBlank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0'; }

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

// ---- Escape sequences ----

constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l\x1b[?7l";
constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr std::string_view kClear = "\x1b[0m\x1b[H\x1b[2J";

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// ---- Signals ----

// A signal handler can only set flags and wake the poll; ReadKeys acts on them.
volatile sig_atomic_t g_end_signal = 0;
volatile sig_atomic_t g_resized = 0;
int g_wake_fd = -1;
// For a second ending signal while the program is stuck: the handler puts the terminal back
// itself and dies of the signal.
int g_tty_fd = -1;
int g_tty_out_fd = -1;
termios g_tty_modes{};
volatile sig_atomic_t g_tty_modes_saved = 0;

void WakeUp() {
  if (g_wake_fd < 0) return;
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_wake_fd, &byte, 1);
  errno = saved_errno;
}

void OnEndSignal(int sig) {
  if (g_end_signal != 0) {
    if (g_tty_modes_saved != 0) {
      [[maybe_unused]] const ssize_t n =
          write(g_tty_out_fd, kLeaveScreen.data(), kLeaveScreen.size());
      tcsetattr(g_tty_fd, TCSANOW, &g_tty_modes);
    }
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  g_end_signal = sig;
  WakeUp();
}

void OnResize(int) {
  g_resized = 1;
  WakeUp();
}

constexpr std::array<int, 3> kEndSignals = {SIGINT, SIGTERM, SIGHUP};

std::string_view SignalName(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace

// ---- Cells ----

int SgrForeground(int ega_colour) {
  const int c = ega_colour & 15;
  return (c < 8 ? 30 : 90) + kAnsiOfEga[static_cast<size_t>(c & 7)];
}

int SgrBackground(int ega_colour) { return SgrForeground(ega_colour) + 10; }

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
  screen.ClearDirty();
  return out;
}

void TerminalRenderer::MoveTo(std::string& out, int row, int col) {
  if (cursor_row_ == row && cursor_col_ == col) return;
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

// ---- Output ----

void FdTerminalSink::Write(std::string_view bytes) {
  constexpr int kStallMs = 100;
  int stalls = 0;
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && stalls++ < 50) {
      pollfd out{fd_, POLLOUT, 0};
      poll(&out, 1, kStallMs);
      continue;
    }
    return;
  }
}

// ---- Front-end ----

struct TerminalFrontend::SavedModes {
  termios modes{};
};

struct TerminalFrontend::Signals {
  int wake_read = -1;
  int wake_write = -1;
  std::array<struct sigaction, kEndSignals.size()> saved_end{};
  struct sigaction saved_winch {};

  Signals() {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      wake_read = fds[0];
      wake_write = fds[1];
    }
    g_end_signal = 0;
    g_resized = 0;
    g_wake_fd = wake_write;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnEndSignal;
    for (size_t i = 0; i < kEndSignals.size(); ++i) {
      sigaction(kEndSignals[i], &action, &saved_end[i]);
    }
    action.sa_handler = OnResize;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &saved_winch);
  }
  ~Signals() {
    for (size_t i = 0; i < kEndSignals.size(); ++i) {
      sigaction(kEndSignals[i], &saved_end[i], nullptr);
    }
    sigaction(SIGWINCH, &saved_winch, nullptr);
    g_wake_fd = -1;
    if (wake_read >= 0) close(wake_read);
    if (wake_write >= 0) close(wake_write);
  }
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;

  void Drain() const {
    char buffer[64];
    while (wake_read >= 0 && read(wake_read, buffer, sizeof buffer) > 0) {
    }
  }
};

TerminalFrontend::TerminalFrontend() : TerminalFrontend(TerminalOptions{}) {}

TerminalFrontend::TerminalFrontend(TerminalOptions options) : options_(std::move(options)) {
  if (options_.raw_mode) {
    saved_ = std::make_unique<SavedModes>();
    if (!isatty(options_.input_fd) || !isatty(options_.output_fd) ||
        tcgetattr(options_.input_fd, &saved_->modes) != 0) {
      throw DeviceError(kErrDeviceUnavailable,
                        "the terminal front-end needs a terminal on standard input and output "
                        "(--ui headless runs without one)");
    }
  }
  if (options_.sink != nullptr) {
    sink_ = options_.sink;
  } else {
    own_sink_ = std::make_unique<FdTerminalSink>(options_.output_fd);
    sink_ = own_sink_.get();
  }
  if (options_.catch_signals) signals_ = std::make_unique<Signals>();
  Enter();
}

TerminalFrontend::~TerminalFrontend() {
  if (!finished_) {
    // Not ended through Finish (an exception on the way out): still leave the terminal usable
    // and the last screen readable.
    const bool had_screen = renderer_.valid() && shown_ && !too_small_;
    if (shown_) Leave();
    if (had_screen) sink_->Write(ColouredText(renderer_.shown()));
  }
  signals_.reset();
}

void TerminalFrontend::Enter() {
  if (saved_) {
    termios raw = saved_->modes;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // ISIG stays: Ctrl+C still stops the program (cleanly, through the signal flag). Ctrl+Z and
    // Ctrl+\ would leave a raw terminal behind, so they are plain keys.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    tcsetattr(options_.input_fd, TCSANOW, &raw);
    g_tty_fd = options_.input_fd;
    g_tty_out_fd = options_.output_fd;
    g_tty_modes = saved_->modes;
    g_tty_modes_saved = 1;
  }
  sink_->Write(kEnterScreen);
  shown_ = true;
  too_small_ = false;
  renderer_.Invalidate();
  CheckSize();
}

void TerminalFrontend::Leave() {
  sink_->Write(kLeaveScreen);
  if (saved_) {
    g_tty_modes_saved = 0;
    tcsetattr(options_.input_fd, TCSANOW, &saved_->modes);
  }
  shown_ = false;
}

void TerminalFrontend::CheckSize() {
  std::optional<TerminalSize> size;
  if (options_.size) {
    size = options_.size();
  } else {
    winsize ws{};
    if (ioctl(options_.output_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      size = TerminalSize{ws.ws_col, ws.ws_row};
    }
  }
  const bool small = size && (size->cols < kMinCols || size->rows < kMinRows);
  const bool same = size.has_value() == size_.has_value() &&
                    (!size || (size->cols == size_->cols && size->rows == size_->rows));
  const bool first = !renderer_.valid() && !too_small_;
  size_ = size;
  if (same && small == too_small_ && !first) return;
  // Any change of size may have reflowed or cleared what the terminal showed.
  std::string text(kClear);
  if (small) {
    // Autowrap is off, so the message is broken into lines here.
    const std::string message =
        "pelmo needs a terminal of at least " + std::to_string(kMinCols) + " columns and " +
        std::to_string(kMinRows) + " rows; this one has " + std::to_string(size->cols) +
        " columns and " + std::to_string(size->rows) + " rows. Please make it larger.";
    const size_t width = static_cast<size_t>(std::max(size->cols, 10));
    size_t line_length = 0;
    size_t start = 0;
    while (start < message.size()) {
      const size_t end = std::min(message.find(' ', start), message.size());
      const size_t word = end - start;
      if (line_length > 0 && line_length + 1 + word > width) {
        text += "\r\n";
        line_length = 0;
      } else if (line_length > 0) {
        text += ' ';
        ++line_length;
      }
      text.append(message, start, word);
      line_length += word;
      start = end + 1;
    }
  }
  sink_->Write(text);
  too_small_ = small;
  renderer_.Invalidate();
}

void TerminalFrontend::Bell() {
  // Only while the screen is ours: a shell or the message after the end keeps its own terminal.
  if (shown_ && !finished_) sink_->Write("\a");
}

void TerminalFrontend::Repaint() {
  if (last_screen_ != nullptr && !renderer_.valid()) Present(*last_screen_);
}

void TerminalFrontend::Present(ScreenModel& screen) {
  last_screen_ = &screen;
  if (!shown_ || finished_) return;  // Resume paints it all
  if (g_resized != 0 && signals_) {
    g_resized = 0;
    CheckSize();
  }
  if (too_small_) {
    screen.ClearDirty();
    return;
  }
  const std::string bytes = renderer_.Render(screen);
  if (!bytes.empty()) sink_->Write(bytes);
}

void TerminalFrontend::ThrowIfEnding() const {
  if (signals_ && g_end_signal != 0) {
    const int sig = g_end_signal;
    throw ProgramEnd{128 + sig, sig == SIGHUP
                                    ? std::string()
                                    : "pelmo: stopped by " + std::string(SignalName(sig))};
  }
  if (input_gone_) throw ProgramEnd{128 + SIGHUP, ""};
}

double TerminalFrontend::NowS() const {
  if (options_.now_s) return options_.now_s();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<KeyPress> TerminalFrontend::ReadKeys(int wait_ms) {
  ThrowIfEnding();
  if (signals_ && g_resized != 0) {
    g_resized = 0;
    if (shown_) {
      CheckSize();
      Repaint();
    }
  }
  std::vector<KeyPress> keys;
  int timeout_ms = std::max(wait_ms, 0);
  if (const auto deadline = decoder_.Deadline()) {
    const double left_ms = (*deadline - NowS()) * 1000.0;
    timeout_ms = std::min(timeout_ms, std::max(0, static_cast<int>(std::ceil(left_ms))));
  }
  std::array<pollfd, 2> fds{{{options_.input_fd, POLLIN, 0}, {-1, POLLIN, 0}}};
  if (signals_) fds[1].fd = signals_->wake_read;
  if (poll(fds.data(), fds.size(), timeout_ms) > 0) {
    if (signals_ && (fds[1].revents & POLLIN) != 0) signals_->Drain();
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      while (true) {
        std::array<uint8_t, 256> buffer;
        const ssize_t n = read(options_.input_fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          if (n == 0 || errno != EAGAIN) input_gone_ = true;
          break;
        }
        const double now_s = NowS();
        for (ssize_t i = 0; i < n; ++i) {
          for (const KeyPress& key : decoder_.Feed(buffer[static_cast<size_t>(i)], now_s)) {
            keys.push_back(key);
          }
        }
        pollfd more{options_.input_fd, POLLIN, 0};
        if (poll(&more, 1, 0) <= 0 || (more.revents & POLLIN) == 0) break;
      }
    }
  }
  for (const KeyPress& key : decoder_.Flush(NowS())) keys.push_back(key);
  if (signals_ && g_resized != 0 && shown_) {
    g_resized = 0;
    CheckSize();
    Repaint();
  }
  return keys;
}

void TerminalFrontend::Suspend() {
  if (shown_ && !finished_) Leave();
}

void TerminalFrontend::Resume() {
  if (shown_ || finished_) return;
  Enter();
  Repaint();
}

void TerminalFrontend::Finish(const ScreenModel& screen, std::string_view message) {
  if (finished_) return;
  finished_ = true;
  if (shown_) Leave();
  TerminalCells cells;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      cells[static_cast<size_t>((row - 1) * kCols + (col - 1))] = TerminalCellFor(screen, row, col);
    }
  }
  std::string text = ColouredText(cells);
  if (!message.empty()) {
    text += message;
    text += '\n';
  }
  sink_->Write(text);
}

}  // namespace pelmo
