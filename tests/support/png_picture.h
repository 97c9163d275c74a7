#pragma once

// Screen pictures read back from PNG files through libpng, so that tests check what the program
// wrote from the outside.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelmo {

// A palette picture as its file holds it: the palette (0xRRGGBB, in the file's order) and one
// palette index a pixel, row by row from the top.
struct PalettePicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> indices;

  uint8_t IndexAt(int x, int y) const { return indices[static_cast<size_t>(y * width + x)]; }
  uint32_t ColourAt(int x, int y) const { return palette[IndexAt(x, y)]; }
};

// The picture of a PNG file that uses a palette; nullopt (with why in `error`) when the file is
// missing, broken or not a palette picture.
struct PictureRead {
  std::optional<PalettePicture> picture;
  std::string error;
};
PictureRead ReadPalettePng(const std::string& path);
// The same for the bytes of a PNG file.
PictureRead ReadPalettePngBytes(std::span<const uint8_t> bytes);

}  // namespace pelmo
