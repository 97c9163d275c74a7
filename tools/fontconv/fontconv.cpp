// fontconv FONT.ttf OUT.inc: renders the 256 code-page-437 characters of a pixel-exact PC ROM
// face into 8x14 monochrome cells and writes them as rows of a C++ array initialiser.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 14;
// The face is drawn on a grid of 100 font units a pixel (1600 units an em), so 16 pixels an em
// gives cells of exactly 8 by 14 pixels with nothing between grid and bitmap to blur.
constexpr int kPixelsPerEm = 16;

// Code page 437 to Unicode, as the IBM PC's character ROM shows it: 0 and 255 are blanks, 1..31
// and 127 are the symbols of the ROM, not control characters.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

struct LibraryDone {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDone {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDone>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDone>;

using Cell = std::array<uint8_t, kCellHeight>;

bool Fail(const std::string& message) {
  std::cerr << "fontconv: " << message << "\n";
  return false;
}

// Renders one character into its cell, the baseline `ascent_px` rows below the top.
bool RenderCell(FT_Face face, int code, int ascent_px, Cell& cell) {
  cell.fill(0);
  const char32_t unicode = kCp437[code];
  if (unicode == 0x0000 || unicode == 0x0020 || unicode == 0x00A0) return true;
  const FT_UInt index = FT_Get_Char_Index(face, unicode);
  if (index == 0) return Fail("no glyph for character " + std::to_string(code));
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
    return Fail("cannot render character " + std::to_string(code));
  }
  const FT_GlyphSlot slot = face->glyph;
  if ((slot->advance.x >> 6) != kCellWidth) {
    return Fail("character " + std::to_string(code) + " is not 8 pixels wide");
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const uint8_t* line = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
    for (unsigned x = 0; x < bitmap.width; ++x) {
      if ((line[x / 8] & (0x80 >> (x % 8))) == 0) continue;
      const int cx = slot->bitmap_left + static_cast<int>(x);
      const int cy = ascent_px - slot->bitmap_top + static_cast<int>(y);
      if (cx < 0 || cx >= kCellWidth || cy < 0 || cy >= kCellHeight) {
        return Fail("character " + std::to_string(code) + " does not fit an 8x14 cell");
      }
      cell[cy] |= static_cast<uint8_t>(0x80 >> cx);
    }
  }
  return true;
}

bool Convert(const char* font_path, const char* out_path) {
  FT_Library raw_library = nullptr;
  if (FT_Init_FreeType(&raw_library) != 0) return Fail("cannot start FreeType");
  const Library library(raw_library);
  FT_Face raw_face = nullptr;
  if (FT_New_Face(library.get(), font_path, 0, &raw_face) != 0) {
    return Fail(std::string("cannot open ") + font_path);
  }
  const Face face(raw_face);
  if (FT_Set_Pixel_Sizes(face.get(), 0, kPixelsPerEm) != 0) return Fail("cannot set the size");
  const int units_per_em = face->units_per_EM;
  const int ascent_px = face->ascender * kPixelsPerEm / units_per_em;
  const int height_px = (face->ascender - face->descender) * kPixelsPerEm / units_per_em;
  if (height_px != kCellHeight) return Fail("the face does not give 14-pixel cells");

  std::ofstream out(out_path, std::ios::trunc);
  if (!out) return Fail(std::string("cannot write ") + out_path);
  out << "// Generated by fontconv from " << font_path << "; do not edit.\n";
  for (int code = 0; code < 256; ++code) {
    Cell cell;
    if (!RenderCell(face.get(), code, ascent_px, cell)) return false;
    out << "{{";
    for (int y = 0; y < kCellHeight; ++y) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", cell[y]);
      out << (y == 0 ? "" : ", ") << hex;
    }
    out << "}},  // " << code << "\n";
  }
  out.close();
  if (!out) return Fail(std::string("cannot write ") + out_path);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fontconv FONT.ttf OUT.inc\n";
    return 2;
  }
  return Convert(argv[1], argv[2]) ? 0 : 1;
}
