#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelmo {

// The PC's character set, code page 437, as Unicode. Characters 1 to 31 and 127 are the PC's
// pictures for them (smileys, arrows, the house); 0 shows as a blank.
char32_t Cp437ToUnicode(uint8_t ch);

// The character of code page 437 that shows `code_point`: printable ASCII as is, the upper half
// by the table. Control characters and what the PC cannot show give nullopt.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

// Appends `code_point` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace pelmo
