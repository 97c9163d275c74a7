/*
 * Encodes a picture of palette indices as PNG through libpng's simplified API, to a file or to
 * memory. Both routes start with the same preparation, which checks the sizes, copies the indices
 * and unpacks the colours. A refused picture or a libpng failure comes back as false or as an
 * empty vector.
 */
#include "device/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "device/host_file.h"

namespace pelmo {
namespace {

// What libpng's simplified writer needs for one palette picture, checked and ready.
struct PaletteImage {
  png_image image;
  std::array<uint8_t, 16 * 3> colours{};
  std::vector<uint8_t> indices;
  int row_stride = 0;
};

std::optional<PaletteImage> Prepare(int width, int height, std::span<const uint8_t> pixels,
                                    std::span<const uint32_t> palette) {
  // The non-empty palette is also what keeps size() - 1 below from wrapping round. Extra pixels
  // are allowed and ignored.
  if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 16 ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return std::nullopt;
  }
  PaletteImage out;
  for (size_t i = 0; i < palette.size(); ++i) {
    // The colour map format wants separate R, G, B bytes: 0xAA5500 becomes AA, 55, 00.
    out.colours[3 * i] = static_cast<uint8_t>(palette[i] >> 16);
    out.colours[3 * i + 1] = static_cast<uint8_t>(palette[i] >> 8);
    out.colours[3 * i + 2] = static_cast<uint8_t>(palette[i]);
  }
  // An index beyond the palette would make libpng refuse the whole picture.
  out.indices.assign(pixels.begin(), pixels.begin() + static_cast<long>(width) * height);
  const auto last = static_cast<uint8_t>(palette.size() - 1);
  // A full palette keeps the low four bits, so 17 becomes 1; a shorter one holds to its last
  // colour, so 9 with four colours becomes 3.
  for (uint8_t& p : out.indices) p = palette.size() == 16 ? (p & 15) : std::min(p, last);
  // libpng requires the structure zeroed before use, its internal pointer included.
  std::memset(&out.image, 0, sizeof out.image);
  out.image.version = PNG_IMAGE_VERSION;
  out.image.width = static_cast<png_uint_32>(width);
  out.image.height = static_cast<png_uint_32>(height);
  out.image.format = PNG_FORMAT_RGB_COLORMAP;
  out.image.colormap_entries = static_cast<png_uint_32>(palette.size());
  // One byte a pixel, so the stride equals the width; being positive, it means the top row comes
  // first.
  out.row_stride = width;
  return out;
}

}  // namespace

bool WritePalettePng(const std::string& path, int width, int height,
                     std::span<const uint8_t> pixels, const std::array<uint32_t, 16>& palette) {
  std::optional<PaletteImage> picture = Prepare(width, height, pixels, palette);
  // Checked before the file is opened, so a refused picture never touches it.
  if (!picture) return false;
  const OutputFile file = OpenOutputFile(path);
  if (file.fd < 0) return false;
  FILE* stream = fdopen(file.fd, "wb");
  if (stream == nullptr) {
    // The stream owns the descriptor only once fdopen succeeds; until then it must be closed by
    // hand.
    close(file.fd);
    return false;
  }
  const int written = png_image_write_to_stdio(&picture->image, stream, 0, picture->indices.data(),
                                               picture->row_stride, picture->colours.data());
  png_image_free(&picture->image);
  // fclose stands first so that it runs even after a failed write; its result counts because
  // buffered bytes may fail only when flushed.
  return (fclose(stream) == 0) && written != 0;
}

std::vector<uint8_t> PalettePngBytes(int width, int height, std::span<const uint8_t> pixels,
                                     std::span<const uint32_t> palette) {
  std::optional<PaletteImage> picture = Prepare(width, height, pixels, palette);
  if (!picture) return {};
  // The first call only measures; libpng then writes into a buffer of that size.
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&picture->image, nullptr, &size, 0, picture->indices.data(),
                                picture->row_stride, picture->colours.data()) == 0) {
    png_image_free(&picture->image);
    return {};
  }
  std::vector<uint8_t> bytes(size);
  const int written =
      png_image_write_to_memory(&picture->image, bytes.data(), &size, 0, picture->indices.data(),
                                picture->row_stride, picture->colours.data());
  png_image_free(&picture->image);
  if (written == 0) return {};
  // The second call sets size to the bytes really written.
  bytes.resize(size);
  return bytes;
}

}  // namespace pelmo
