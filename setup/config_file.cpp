/*
 * Reads and writes the one-line settings file as four text fields. ReadConfigFile hands the first
 * line to ParseConfigLine, which accepts quoted and bare fields; WriteConfigFile sends the line
 * from FormatConfigLine, quoted throughout, through a ReplacingFile. Both use kConfigChannel, so
 * one has to be done with it before the other starts. LeadingNumber stands apart and turns text
 * into a number.
 */
#include "setup/config_file.h"

#include <array>
#include <cctype>

#include "common/replacing_file.h"

namespace pelmo {

namespace {

// A channel of the PC's file numbers that nothing else uses while start-up runs.
constexpr int kConfigChannel = 1;

// isdigit is undefined for negative values other than EOF, and a plain char above 127 can be
// negative, hence the cast.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// For example, the line "1",3 ,N gives 1, 3 and N, with the fourth field left empty.
ConfigFields ParseConfigLine(std::string_view line) {
  std::array<std::string, 4> fields;
  size_t pos = 0;
  for (std::string& field : fields) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) break;
    if (line[pos] == '"') {
      const size_t close = line.find('"', pos + 1);
      // Without a closing quote the field runs to the end of the line, commas included, and the
      // fields after it stay empty.
      const size_t end = close == std::string_view::npos ? line.size() : close;
      field = std::string(line.substr(pos + 1, end - pos - 1));
      pos = close == std::string_view::npos ? line.size() : close + 1;
      // Whatever stands between the closing quote and the comma is not part of the field.
      const size_t comma = line.find(',', pos);
      pos = comma == std::string_view::npos ? line.size() : comma + 1;
    } else {
      const size_t comma = line.find(',', pos);
      const size_t end = comma == std::string_view::npos ? line.size() : comma;
      std::string_view bare = line.substr(pos, end - pos);
      while (!bare.empty() && bare.back() == ' ') bare.remove_suffix(1);
      field = std::string(bare);
      pos = comma == std::string_view::npos ? line.size() : comma + 1;
    }
  }
  return {fields[0], fields[1], fields[2], fields[3]};
}

double LeadingNumber(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  double sign = 1;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    if (text[pos] == '-') sign = -1;
    ++pos;
  }
  double value = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) value = value * 10 + (text[pos] - '0');
  if (pos < text.size() && text[pos] == '.') {
    double scale = 0.1;
    // Each digit counts a tenth of the one before: "-2.5x" gives 2 + 5 * 0.1, stops at the x and
    // returns -2.5.
    for (++pos; pos < text.size() && IsDigit(text[pos]); ++pos, scale /= 10) {
      value += (text[pos] - '0') * scale;
    }
  }
  return sign * value;
}

std::optional<ConfigFields> ReadConfigFile(Console& console) {
  if (!console.FileSize(kConfigFileName)) return std::nullopt;
  console.OpenFile(kConfigChannel, kConfigFileName, FileMode::kInput, kSmallStationFile);
  std::string line;
  if (!console.AtEndOfFile(kConfigChannel)) line = console.ReadLine(kConfigChannel);
  console.CloseFile(kConfigChannel);
  return ParseConfigLine(line);
}

std::string FormatConfigLine(const ConfigFields& fields) {
  std::string line;
  for (const std::string* field :
       {&fields.com_port, &fields.meter_reset, &fields.voice, &fields.sam}) {
    // Even an empty field adds its two quotes, so only the first field finds the line empty and
    // goes without a comma.
    if (!line.empty()) line += ',';
    line += '"' + *field + '"';
  }
  return line;
}

void WriteConfigFile(Console& console, const ConfigFields& fields) {
  ReplacingFile file(console, kConfigChannel, std::string(kConfigFileName));
  file.Write(FormatConfigLine(fields), true);
  file.Commit();
}

}  // namespace pelmo
