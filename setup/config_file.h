#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/session.h"
#include "device/console.h"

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

// The line the set-up dialog writes, without its CR LF: the four fields in double quotes,
// separated by commas ("1","3","N","N").
std::string FormatConfigLine(const ConfigFields& fields);

// Writes VOLK.CFG anew in the station directory: the line and CR LF go to a temporary file of
// the same directory, reach the disk, and only then take the old file's place in one rename. A
// failure (a full disk, say) is thrown as DeviceError with the old VOLK.CFG untouched and the
// temporary file gone; a program killed half-way leaves the old file too.
void WriteConfigFile(Console& console, const ConfigFields& fields);

}  // namespace pelmo
