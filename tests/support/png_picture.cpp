#include "tests/support/png_picture.h"

#include <png.h>

#include <cstring>

namespace pelmo {

namespace {

// The rest of the read, once libpng has begun it from a file or from memory.
PictureRead FinishRead(png_image& image, const std::string& path) {
  if ((image.format & PNG_FORMAT_FLAG_COLORMAP) == 0) {
    png_image_free(&image);
    return {std::nullopt, path + ": not a palette picture"};
  }
  // Read as a palette picture, a palette file keeps its own palette and indices.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  PalettePicture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.indices.resize(static_cast<size_t>(image.width) * image.height);
  std::vector<uint8_t> colours(256 * 3);  // the largest palette a PNG can have
  if (png_image_finish_read(&image, nullptr, picture.indices.data(), 0, colours.data()) == 0) {
    return {std::nullopt, path + ": " + image.message};
  }
  for (size_t i = 0; i + 2 < colours.size() && i / 3 < image.colormap_entries; i += 3) {
    picture.palette.push_back(uint32_t{colours[i]} << 16 | uint32_t{colours[i + 1]} << 8 |
                              colours[i + 2]);
  }
  return {std::move(picture), ""};
}

}  // namespace

PictureRead ReadPalettePng(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return {std::nullopt, path + ": " + image.message};
  }
  return FinishRead(image, path);
}

PictureRead ReadPalettePngBytes(std::span<const uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    return {std::nullopt, std::string("PNG bytes: ") + image.message};
  }
  return FinishRead(image, "PNG bytes");
}

}  // namespace pelmo
