#include "device/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "device/host_file.h"

namespace pelmo {

bool WritePalettePng(const std::string& path, int width, int height,
                     std::span<const uint8_t> pixels, const std::array<uint32_t, 16>& palette) {
  if (width <= 0 || height <= 0 ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return false;
  }
  std::array<uint8_t, 16 * 3> colours{};
  for (size_t i = 0; i < palette.size(); ++i) {
    colours[3 * i] = static_cast<uint8_t>(palette[i] >> 16);
    colours[3 * i + 1] = static_cast<uint8_t>(palette[i] >> 8);
    colours[3 * i + 2] = static_cast<uint8_t>(palette[i]);
  }
  // An index beyond the palette would make libpng refuse the whole picture.
  std::vector<uint8_t> indices(pixels.begin(), pixels.begin() + static_cast<long>(width) * height);
  for (uint8_t& p : indices) p &= 15;

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(palette.size());
  const OutputFile file = OpenOutputFile(path);
  if (file.fd < 0) return false;
  FILE* stream = fdopen(file.fd, "wb");
  if (stream == nullptr) {
    close(file.fd);
    return false;
  }
  const int written =
      png_image_write_to_stdio(&image, stream, 0, indices.data(), width, colours.data());
  png_image_free(&image);
  return (fclose(stream) == 0) && written != 0;
}

}  // namespace pelmo
