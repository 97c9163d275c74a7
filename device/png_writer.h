#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelmo {

// Writes a palette PNG of width x height palette indices (row by row, top first) with the 16
// colours given as 0xRRGGBB, through libpng, to a file made new or an existing regular file (see
// OpenOutputFile; a FIFO, a device or a symlink is not written to). Returns false when the file
// cannot be written.
bool WritePalettePng(const std::string& path, int width, int height,
                     std::span<const uint8_t> pixels, const std::array<uint32_t, 16>& palette);

// The same picture as the bytes of its PNG file, byte for byte what WritePalettePng writes;
// empty when it cannot be made. The palette may be shorter (1 to 16 colours; a picture of few
// colours is then smaller, libpng taking fewer bits a pixel).
std::vector<uint8_t> PalettePngBytes(int width, int height, std::span<const uint8_t> pixels,
                                     std::span<const uint32_t> palette);

}  // namespace pelmo
