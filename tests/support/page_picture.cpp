/*
 * Rebuilds a 640 by 350 picture of palette indices from binary messages and reads text back out of
 * it. The first byte of a message picks its decoder: a font message fills the palette and the
 * glyphs, while the drawing messages write into one shared pixel buffer. PNG and cell messages are
 * refused until a font has come, because they need its colours or glyphs; runs carry palette
 * indices themselves and need no font. Reading text goes the other way, matching the pixels of
 * each cell against the stored glyphs.
 */
#include "tests/support/page_picture.h"

#include <algorithm>
#include <optional>

#include "tests/support/png_picture.h"

namespace pelmo {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 14;
constexpr int kRows = 25;
constexpr int kCols = 80;
// The kind byte and four 16-bit values (x, y, width, height): 1 + 4 * 2 = 9.
constexpr size_t kAreaHeader = 9;

// Low byte first: 0x80 0x02 gives 0x0280 = 640. There is no bounds check, so callers test the
// message size first.
int Uint16At(std::span<const uint8_t> bytes, size_t at) { return bytes[at] | bytes[at + 1] << 8; }

struct Area {
  int x, y, width, height;
  // Edges may touch the border: x 600 with width 40 ends at 640 and passes. An empty rectangle
  // passes too.
  bool Inside() const {
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && x + width <= PagePicture::kWidth &&
           y + height <= PagePicture::kHeight;
  }
};

Area AreaOf(std::span<const uint8_t> message) {
  return {Uint16At(message, 1), Uint16At(message, 3), Uint16At(message, 5), Uint16At(message, 7)};
}

}  // namespace

bool PagePicture::Fail(std::string why) {
  error_ = std::move(why);
  return false;
}

bool PagePicture::Apply(std::span<const uint8_t> message) {
  // Cleared for each message, so error() speaks of the latest one only.
  error_.clear();
  if (message.empty()) return Fail("an empty message");
  switch (message[0]) {
    case 1:
      return ApplyPng(message);
    case 3:
      return ApplyCells(message);
    case 4:
      return ApplyRuns(message);
    case 5:
      return ApplyFont(message);
    default:
      return true;
  }
}

bool PagePicture::ApplyFont(std::span<const uint8_t> message) {
  // A 3-byte header, 16 colours of 3 bytes and 256 glyphs of 14 bytes, one byte a pixel row: 3 +
  // 48 + 3584 = 3635.
  const size_t size = 3 + 16 * 3 + 256 * kCellHeight;
  if (message.size() != size || message[1] != kCellWidth || message[2] != kCellHeight) {
    return Fail("a font message of " + std::to_string(message.size()) + " bytes");
  }
  for (size_t i = 0; i < 16; ++i) {
    const size_t at = 3 + 3 * i;
    // Packed as 0xRRGGBB, the form PalettePicture uses, so that ApplyPng can compare the two
    // directly.
    palette_[i] = static_cast<uint32_t>(message[at] << 16 | message[at + 1] << 8 | message[at + 2]);
  }
  for (size_t ch = 0; ch < 256; ++ch) {
    std::copy_n(message.begin() + static_cast<long>(3 + 48 + ch * kCellHeight), kCellHeight,
                glyphs_[ch].begin());
  }
  has_font_ = true;
  return true;
}

bool PagePicture::ApplyPng(std::span<const uint8_t> message) {
  if (!has_font_) return Fail("a picture before the font and its colours");
  if (message.size() <= kAreaHeader) return Fail("a picture message too short");
  const Area area = AreaOf(message);
  if (!area.Inside()) return Fail("a picture outside the screen");
  const PictureRead read = ReadPalettePngBytes(message.subspan(kAreaHeader));
  if (!read.picture) return Fail("a picture's PNG: " + read.error);
  const PalettePicture& png = *read.picture;
  if (png.width != area.width || png.height != area.height) return Fail("a PNG of another size");
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      // The PNG may order its palette differently, so colours are matched by value and not by
      // index. If two of the 16 are equal, the first one is taken.
      const auto colour = std::find(palette_.begin(), palette_.end(), png.ColourAt(x, y));
      if (colour == palette_.end()) return Fail("a PNG colour not among the 16");
      pixels_[static_cast<size_t>((area.y + y) * kWidth + area.x + x)] =
          static_cast<uint8_t>(colour - palette_.begin());
    }
  }
  return true;
}

bool PagePicture::ApplyRuns(std::span<const uint8_t> message) {
  if (message.size() < kAreaHeader) return Fail("a runs message too short");
  const Area area = AreaOf(message);
  if (!area.Inside()) return Fail("runs outside the screen");
  const size_t total = static_cast<size_t>(area.width) * static_cast<size_t>(area.height);
  size_t done = 0;
  for (size_t at = kAreaHeader; at < message.size(); ++at) {
    const auto colour = static_cast<uint8_t>(message[at] >> 4);
    size_t length = (message[at] & 15U) + 1U;
    // A low nibble of 15 means that another byte extends the run: 0x52 is 3 pixels of colour 5,
    // 0x5F 0x04 is 16 + 4 = 20 pixels. The longest run is 271.
    if (length == 16) {
      if (++at == message.size()) return Fail("a run cut short");
      length = 16U + message[at];
    }
    // Tested before drawing, which also protects the divisions below: in a rectangle of width 0
    // the total is 0, so even the shortest run fails here.
    if (done + length > total) return Fail("runs past the rectangle");
    for (size_t i = 0; i < length; ++i, ++done) {
      // Runs carry on over row ends: in a rectangle 10 wide, pixel 23 falls in column 3 of row 2.
      const int x = area.x + static_cast<int>(done % static_cast<size_t>(area.width));
      const int y = area.y + static_cast<int>(done / static_cast<size_t>(area.width));
      pixels_[static_cast<size_t>(y * kWidth + x)] = colour;
    }
  }
  if (done != total) return Fail("runs that leave the rectangle short");
  return true;
}

bool PagePicture::ApplyCells(std::span<const uint8_t> message) {
  if (!has_font_) return Fail("cells before the font");
  for (size_t at = 1; at < message.size();) {
    if (at + 3 > message.size()) return Fail("a segment's header cut short");
    const int row = message[at];
    const int col = message[at + 1];
    // With the top bit set, one character and attribute pair serves the whole segment: 0x85 is
    // followed by one pair for five cells, 0x05 by five pairs.
    const bool repeated = (message[at + 2] & 0x80U) != 0;
    const int count = message[at + 2] & 0x7F;
    at += 3;
    const size_t cells_bytes = 2U * static_cast<size_t>(repeated ? 1 : count);
    if (at + cells_bytes > message.size()) return Fail("a segment's cells cut short");
    if (row >= kRows || count == 0 || col + count > kCols) return Fail("cells outside the grid");
    for (int i = 0; i < count; ++i) {
      const size_t cell = at + (repeated ? 0U : 2U * static_cast<size_t>(i));
      const auto& glyph = glyphs_[message[cell]];
      // The attribute holds the foreground in its low nibble and the background in its high one:
      // 0x1F is colour 15 on colour 1.
      const uint8_t fg = message[cell + 1] & 15U;
      const uint8_t bg = message[cell + 1] >> 4;
      for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < kCellWidth; ++x) {
          // The highest bit of a glyph byte is the leftmost pixel.
          const bool lit = (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
          pixels_[static_cast<size_t>((row * kCellHeight + y) * kWidth + (col + i) * kCellWidth +
                                      x)] = lit ? fg : bg;
        }
      }
    }
    at += cells_bytes;
  }
  return true;
}

char PagePicture::ReadCell(int row, int col) const {
  // The cell as lit and unlit pixels, taking its first pixel's colour as one of the two.
  const uint8_t first = PixelAt(col * kCellWidth, row * kCellHeight);
  // Stays empty for a cell of one colour, whose pattern is then all zeros.
  std::optional<uint8_t> other;
  std::array<uint8_t, 14> pattern{};
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      const uint8_t pixel = PixelAt(col * kCellWidth + x, row * kCellHeight + y);
      if (pixel == first) continue;
      if (other && *other != pixel) return '?';
      other = pixel;
      pattern[static_cast<size_t>(y)] |= static_cast<uint8_t>(0x80 >> x);
    }
  }
  // The first pixel may belong to the character or to its background, so the pattern may come out
  // reversed; both forms are compared.
  auto inverse = pattern;
  for (uint8_t& line : inverse) line = static_cast<uint8_t>(~line);
  // Printable ASCII first: a blank reads as ' ', not as one of the other empty characters.
  for (int i = 0; i < 256; ++i) {
    // Runs through 32 to 255 and then 0 to 31: i = 224 gives 0.
    const auto ch = static_cast<size_t>((i + 32) % 256);
    if (glyphs_[ch] == pattern || glyphs_[ch] == inverse) return static_cast<char>(ch);
  }
  return '?';
}

// Rows count from 1 here and from 0 in ReadCell. An unknown row, or no font yet, gives an empty
// string.
std::string PagePicture::RowText(int row) const {
  std::string text;
  if (!has_font_ || row < 1 || row > kRows) return text;
  for (int col = 0; col < kCols; ++col) text += ReadCell(row - 1, col);
  return text;
}

// Before the font has come the rows are empty, and the result is just the 24 line breaks.
std::string PagePicture::Text() const {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    if (row > 1) text += '\n';
    text += RowText(row);
  }
  return text;
}

}  // namespace pelmo
