/*
 * Escapes text byte by byte in one pass, so a multi-byte UTF-8 character becomes several \xHH
 * groups.
 */
#include "device/visible_text.h"

#include <cstdio>

namespace pelmo {

std::string VisibleText(std::string_view text, size_t max_chars) {
  std::string out;
  size_t shown = 0;
  for (const char raw : text) {
    // Checked only when another byte remains, so text of exactly max_chars bytes gets no dots.
    if (shown == max_chars) {
      out += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(raw);
    if (byte < 0x20 || byte == 0x7F) {
      out += '^';
      // Adding '@' (0x40) turns 0x1B into '['.
      out += static_cast<char>(byte == 0x7F ? '?' : byte + '@');
    } else if (byte >= 0x80) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += raw;
    }
    // Counts input bytes, so the output can be up to four times longer.
    ++shown;
  }
  return out;
}

}  // namespace pelmo
