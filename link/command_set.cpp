/*
 * Throws for values a frame cannot carry, and writes bytes as hexadecimal text.
 */
#include "link/command_set.h"

#include <cstdio>
#include <stdexcept>

namespace pelmo {

// Not constexpr, so a bad value in a constant frame fails to compile.
void ThrowOutOfRange(std::string_view what, int64_t value) {
  throw std::out_of_range(std::string(what) +
                          " does not fit in the frame: " + std::to_string(value));
}

std::string HexBytes(const uint8_t* bytes, size_t n) {
  std::string text;
  text.reserve(n * 3);
  for (size_t i = 0; i < n; ++i) {
    // Holds a blank, two digits and the ending null.
    char pair[4];
    std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += pair;
  }
  return text;
}

}  // namespace pelmo
