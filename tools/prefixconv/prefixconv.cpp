// prefixconv CTY.DAT OUT.pdb: writes the call book's prefix file from a country file in the
// format of the country-files.com cty.dat. Every prefix and every exact call (the "=" entries) of
// a country becomes one record of two fields, the prefix or call and the country's name, in file
// order; the last record is "EOF".
//
// A country in cty.dat is a header line, "Name: CQ: ITU: continent: lat: lon: UTC offset:
// primary prefix:", followed by indented lines of comma-separated entries that end with ";".
// An entry may carry overrides for the one prefix or call: (CQ zone), [ITU zone], <lat/lon>,
// {continent} and ~UTC offset~; the call book shows only the country, so they are dropped.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/record_syntax.h"

namespace {

struct PrefixRecord {
  std::string prefix;
  std::string country;
};

// The override brackets of an entry: an opening character and the one that closes it.
struct Override {
  char open;
  char close;
};
constexpr std::array<Override, 5> kOverrides = {{
    {'(', ')'},
    {'[', ']'},
    {'<', '>'},
    {'{', '}'},
    {'~', '~'},
}};

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

std::optional<char> ClosingOf(char c) {
  for (const Override& o : kOverrides) {
    if (c == o.open) return o.close;
  }
  return std::nullopt;
}

// "=W1AW/90(5)[8]" gives "W1AW/90": the exact-call mark and the overrides go.
std::string PrefixOfEntry(std::string_view entry) {
  if (!entry.empty() && entry.front() == '=') entry.remove_prefix(1);
  std::string prefix;
  for (size_t i = 0; i < entry.size(); ++i) {
    if (const std::optional<char> close = ClosingOf(entry[i])) {
      const size_t end = entry.find(*close, i + 1);
      if (end == std::string_view::npos) break;
      i = end;
      continue;
    }
    prefix += entry[i];
  }
  return UpperCase(Trimmed(prefix));
}

bool Fail(const std::string& message) {
  std::cerr << "prefixconv: " << message << "\n";
  return false;
}

std::nullopt_t Failed(const std::string& message) {
  Fail(message);
  return std::nullopt;
}

// Entry lines are indented; a header starts at the first column.
bool IsHeader(std::string_view line) {
  return !line.empty() && line.front() != ' ' && line.front() != '\t';
}

std::optional<std::vector<PrefixRecord>> ReadCountryFile(std::istream& in) {
  std::vector<PrefixRecord> records;
  std::optional<std::string> country;
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (Trimmed(line).empty()) continue;
    if (IsHeader(line)) {
      const size_t colon = line.find(':');
      if (colon == std::string::npos) {
        return Failed("line " + std::to_string(line_number) + ": a header without a name");
      }
      country = std::string(Trimmed(std::string_view(line).substr(0, colon)));
      continue;
    }
    if (!country)
      return Failed("line " + std::to_string(line_number) + ": entries before a country");
    std::string_view rest = Trimmed(line);
    while (!rest.empty()) {
      const size_t end = rest.find_first_of(",;");
      const std::string prefix = PrefixOfEntry(rest.substr(0, end));
      if (!prefix.empty()) records.push_back({prefix, *country});
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  if (records.empty()) return Failed("no prefixes found");
  return records;
}

// Written beside the file and moved into place, so that a failed run leaves no short file.
bool WritePrefixFile(const std::vector<PrefixRecord>& records, const std::string& out_path) {
  const std::string temporary = out_path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return Fail("cannot write " + temporary);
    for (const PrefixRecord& record : records) {
      const std::array<std::string, 2> fields = {record.prefix, record.country};
      out << pelmo::FormatRecord(fields) << "\r\n";
    }
    const std::array<std::string, 1> end = {"EOF"};
    out << pelmo::FormatRecord(end) << "\r\n";
    out.close();
    if (!out) return Fail("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), out_path.c_str()) != 0) {
    return Fail("cannot move " + temporary + " to " + out_path);
  }
  return true;
}

bool Convert(const char* country_path, const char* out_path) {
  std::ifstream in(country_path);
  if (!in) return Fail(std::string("cannot open ") + country_path);
  const std::optional<std::vector<PrefixRecord>> records = ReadCountryFile(in);
  if (!records) return false;
  // A double quote would end the quoted field early; cty.dat has none, and none may slip in.
  for (const PrefixRecord& record : *records) {
    if ((record.prefix + record.country).find('"') != std::string::npos) {
      return Fail("a double quote in " + record.country);
    }
  }
  return WritePrefixFile(*records, out_path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: prefixconv CTY.DAT OUT.pdb\n";
    return 2;
  }
  return Convert(argv[1], argv[2]) ? 0 : 1;
}
