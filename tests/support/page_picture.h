#pragma once

// The picture a browser page builds from pelmo's binary messages, built again outside the
// program from the bytes alone (doc/web-protocol.md), so that tests check what a page would show.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelmo {

class PagePicture {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 350;

  // Draws one binary message (the whole picture, a rectangle, text cells or the font); other
  // kinds are no picture and change nothing. False, with why in error(), for a message that
  // cannot be read or that would draw outside the picture or before the font came.
  bool Apply(std::span<const uint8_t> message);

  // The picture as palette indices (0..15) of the EGA colours, row by row from the top.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  uint8_t PixelAt(int x, int y) const { return pixels_[static_cast<size_t>(y * kWidth + x)]; }
  bool has_font() const { return has_font_; }
  const std::string& error() const { return error_; }
  // The characters a row of cells shows (1-based), read back from its pixels with the font: a
  // cell of one or two colours that is a character's pattern reads as that character, any other
  // as '?'. Needs the font.
  std::string RowText(int row) const;
  // The 25 rows joined by '\n'.
  std::string Text() const;

 private:
  bool Fail(std::string why);
  bool ApplyPng(std::span<const uint8_t> message);
  bool ApplyRuns(std::span<const uint8_t> message);
  bool ApplyCells(std::span<const uint8_t> message);
  bool ApplyFont(std::span<const uint8_t> message);
  char ReadCell(int row, int col) const;

  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight, 0);
  std::array<uint32_t, 16> palette_{};
  std::array<std::array<uint8_t, 14>, 256> glyphs_{};
  bool has_font_ = false;
  std::string error_;
};

}  // namespace pelmo
