#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace pelmo {

// The numbers of a text made of fixed-width digit fields with one separator between them
// ("12-31-1995": widths 2, 2 and 4 around '-'; "19951231": the same without a separator), as
// dates and times are typed and stored; none when the text is not exactly of that form.
template <size_t kFields>
std::optional<std::array<int, kFields>> DigitFields(std::string_view text,
                                                    const std::array<size_t, kFields>& widths,
                                                    std::optional<char> separator) {
  std::array<int, kFields> numbers{};
  for (size_t i = 0; i < kFields; ++i) {
    if (i > 0 && separator) {
      if (text.empty() || text.front() != *separator) return std::nullopt;
      text.remove_prefix(1);
    }
    if (text.size() < widths[i]) return std::nullopt;
    int number = 0;
    for (const char c : text.substr(0, widths[i])) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    numbers[i] = number;
    text.remove_prefix(widths[i]);
  }
  if (!text.empty()) return std::nullopt;
  return numbers;
}

}  // namespace pelmo
