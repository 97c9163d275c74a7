#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "device/console.h"
#include "operator/session.h"

namespace pelmo {

inline constexpr std::string_view kConfigFileName = "VOLK.CFG";

// The first four fields of a line: each quoted (up to its closing quote) or bare (up to the next
// comma), blanks before a field skipped. Missing fields are empty.
ConfigFields ParseConfigLine(std::string_view line);

// The number written at the front of a text, as the PC's BASIC reads one: leading blanks
// skipped, reading stops at the first character that cannot belong to the number, 0 when the
// text does not begin with one.
double LeadingNumber(std::string_view text);

// Reads the first line of VOLK.CFG from the station directory. nullopt when there is no such
// file; an empty file gives four empty fields.
std::optional<ConfigFields> ReadConfigFile(Console& console);

}  // namespace pelmo
