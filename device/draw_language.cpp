// The pen and its line language: "u", "d", "l", "r" n draw n pixels from the pen and move it
// there, "c" n sets the drawing colour, and "=name;" in place of a number takes a value that the
// caller hands over by name. Command strings come from the program, but a broken one must still
// only draw less, never crash.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "device/screen_model.h"

namespace pelmo {
namespace {

// The pen stays within this distance of the screen, so that moving it never overflows; lines
// that far out show nothing anyway.
constexpr int kPenLimit = 1 << 20;
constexpr int kNumberLimit = 1 << 24;

int ClampPen(long value) {
  return static_cast<int>(std::clamp<long>(value, -kPenLimit, kPenLimit));
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

class CommandReader {
 public:
  CommandReader(std::string_view text, std::span<const DrawVariable> variables)
      : text_(text), variables_(variables) {}

  bool AtEnd() {
    SkipBlanks();
    return at_ >= text_.size();
  }
  char TakeLetter() { return Lower(text_[at_++]); }

  // The number after a command letter: digits with an optional sign, or "=name;". Nothing is
  // taken when neither follows, so the next command still reads.
  std::optional<int> TakeNumber() {
    SkipBlanks();
    if (at_ >= text_.size()) return std::nullopt;
    if (text_[at_] == '=') return TakeVariable();
    size_t end = at_;
    bool negative = false;
    if (text_[end] == '+' || text_[end] == '-') negative = text_[end++] == '-';
    const size_t digits_at = end;
    long value = 0;
    while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') {
      value = std::min<long>(value * 10 + (text_[end] - '0'), kNumberLimit);
      ++end;
    }
    if (end == digits_at) return std::nullopt;
    at_ = end;
    return static_cast<int>(negative ? -value : value);
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }

  std::optional<int> TakeVariable() {
    ++at_;  // '='
    const size_t semicolon = text_.find(';', at_);
    const size_t end = semicolon == std::string_view::npos ? text_.size() : semicolon;
    std::string_view name = text_.substr(at_, end - at_);
    at_ = semicolon == std::string_view::npos ? text_.size() : semicolon + 1;
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    for (const DrawVariable& variable : variables_) {
      if (SameName(variable.name, name)) {
        return std::clamp(RoundPixels(variable.value), -kNumberLimit, kNumberLimit);
      }
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::span<const DrawVariable> variables_;
  size_t at_ = 0;
};

struct Direction {
  char letter;
  int dx;
  int dy;
};
constexpr std::array<Direction, 4> kDirections = {{
    {'u', 0, -1},
    {'d', 0, 1},
    {'l', -1, 0},
    {'r', 1, 0},
}};

}  // namespace

int RoundPixels(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(std::round(value), -1e9, 1e9));
}

void ScreenModel::SetPoint(int x, int y) { SetPoint(x, y, fg_); }

void ScreenModel::SetPoint(int x, int y, int colour) {
  draw_colour_ = colour & 15;
  pen_x_ = ClampPen(x);
  pen_y_ = ClampPen(y);
  Plot(pen_x_, pen_y_, draw_colour_);
}

void ScreenModel::Draw(std::string_view commands, std::span<const DrawVariable> variables) {
  CommandReader reader(commands, variables);
  while (!reader.AtEnd()) {
    const char letter = reader.TakeLetter();
    const auto direction = std::find_if(kDirections.begin(), kDirections.end(),
                                        [&](const Direction& d) { return d.letter == letter; });
    if (letter != 'c' && direction == kDirections.end()) continue;
    const std::optional<int> n = reader.TakeNumber();
    if (!n) continue;
    if (letter == 'c') {
      draw_colour_ = *n & 15;
      continue;
    }
    const int x = ClampPen(static_cast<long>(pen_x_) + static_cast<long>(direction->dx) * *n);
    const int y = ClampPen(static_cast<long>(pen_y_) + static_cast<long>(direction->dy) * *n);
    DrawLine(pen_x_, pen_y_, x, y, draw_colour_);
    pen_x_ = x;
    pen_y_ = y;
  }
}

// Both end points are drawn, so a zero-length line still marks its start. Only the part of the
// line on the screen is walked.
void ScreenModel::DrawLine(int x0, int y0, int x1, int y1, int colour) {
  if (x0 == x1) {
    if (x0 < 0 || x0 >= kWidth) return;
    const int top = std::max(std::min(y0, y1), 0);
    const int bottom = std::min(std::max(y0, y1), kHeight - 1);
    for (int y = top; y <= bottom; ++y) Plot(x0, y, colour);
    return;
  }
  if (y0 == y1) {
    if (y0 < 0 || y0 >= kHeight) return;
    const int left = std::max(std::min(x0, x1), 0);
    const int right = std::min(std::max(x0, x1), kWidth - 1);
    for (int x = left; x <= right; ++x) Plot(x, y0, colour);
    return;
  }
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  long error = static_cast<long>(dx) + dy;
  for (;;) {
    Plot(x0, y0, colour);
    if (x0 == x1 && y0 == y1) return;
    const long twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

}  // namespace pelmo
