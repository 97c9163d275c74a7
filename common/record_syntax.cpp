/*
 * Splits file text into lines and lines into fields, and writes fields back as a quoted line.
 * FileLines returns views into the caller's text, which must outlive them; ParseRecord returns
 * copies.
 */
#include "common/record_syntax.h"

#include "device/ascii_text.h"

namespace pelmo {

std::vector<std::string> ParseRecord(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string> fields;
  size_t pos = 0;
  // Each pass adds one field, so an empty line gives one empty field and "a,b," gives three, the
  // last empty.
  for (;;) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos < line.size() && line[pos] == '"') {
      const size_t close = line.find('"', pos + 1);
      // Without a closing quote the field takes the rest of the line.
      const size_t end = close == std::string_view::npos ? line.size() : close;
      fields.emplace_back(line.substr(pos + 1, end - pos - 1));
      pos = close == std::string_view::npos ? line.size() : close + 1;
      const size_t comma = line.find(',', pos);
      if (comma == std::string_view::npos) break;
      pos = comma + 1;
      continue;
    }
    const size_t comma = line.find(',', pos);
    fields.emplace_back(WithoutOuterBlanks(
        line.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos)));
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return fields;
}

std::string FormatRecord(std::span<const std::string> fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += '"';
    line += fields[i];
    line += '"';
  }
  return line;
}

std::vector<std::string_view> FileLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
    // CR LF counts as one line end; without this skip the LF would add an empty line after each
    // such line.
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  return lines;
}

}  // namespace pelmo
