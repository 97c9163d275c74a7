#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// The record syntax of the contact log, the prefix file and the scan files: one record a line,
// fields separated by commas. Read: a field that begins with a double quote runs to the next double
// quote (commas inside belong to it, whatever stands between the closing quote and the next
// comma does not); an unquoted field runs to the next comma or the end of the line, without its
// leading and trailing blanks. A trailing CR is not part of the line.
std::vector<std::string> ParseRecord(std::string_view line);

// Written: every field in double quotes, separated by commas, without the line end. A field must
// hold no double quote (the line inputs refuse it), or the record would not read back.
std::string FormatRecord(std::span<const std::string> fields);

// The lines of a whole file's text as the PC's line input hands them out: split at CR, LF or
// CR LF, the line ends not included, no line after a final line end.
std::vector<std::string_view> FileLines(std::string_view text);

}  // namespace pelmo
