#pragma once

// A check of an ADIF file against the format's rules, written apart from pelmo's reader so that
// the two cannot share a mistake:
//
//   EXPECT_EQ(AdifRuleBreaks(text), std::vector<std::string>{});
//
// The file must be ASCII, so that a reader counting lengths in characters and one counting bytes
// agree. Every tag's length must be the length of its data (only blanks and line ends may follow
// the data before the next tag), BAND and MODE must be values of their enumerations and BAND must
// be the band of FREQ where there is one, SUBMODE needs a MODE and SSB's are its side bands,
// QSO_DATE eight digits of a real date from 1930 on, TIME_ON four or six digits of a time of day;
// the header must not start with '<' and must name the version and the program. Standard fields
// hold printable ASCII only.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::adif_check {

struct Band {
  const char* name;
  double lowest_mhz;
  double highest_mhz;
};

// The bands of ADIF's enumeration up to 2 m.
inline const Band kBands[] = {
    {"2190m", .1357, .1378}, {"630m", .472, .479},    {"560m", .501, .504}, {"160m", 1.8, 2.0},
    {"80m", 3.5, 4.0},       {"60m", 5.06, 5.45},     {"40m", 7.0, 7.3},    {"30m", 10.1, 10.15},
    {"20m", 14.0, 14.35},    {"17m", 18.068, 18.168}, {"15m", 21.0, 21.45}, {"12m", 24.89, 24.99},
    {"10m", 28.0, 29.7},     {"6m", 50, 54},          {"4m", 70, 71},       {"2m", 144, 148},
    {"70cm", 420, 450},
};

inline const std::set<std::string> kModes = {
    "AM",     "ARDOP",   "ATV",  "CHIP",  "CLO",    "CONTESTI", "CW",     "DIGITALVOICE",
    "DOMINO", "DYNAMIC", "FAX",  "FM",    "FSK441", "FT8",      "HELL",   "ISCAT",
    "JT4",    "JT6M",    "JT9",  "JT44",  "JT65",   "MFSK",     "MSK144", "MT63",
    "OLIVIA", "OPERA",   "PAC",  "PAX",   "PKT",    "PSK",      "PSK2K",  "Q15",
    "QRA64",  "ROS",     "RTTY", "RTTYM", "SSB",    "SSTV",     "T10",    "THOR",
    "THRB",   "TOR",     "V4",   "VOI",   "WINMOR", "WSPR"};

inline bool Digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

inline int Number(std::string_view s) { return std::atoi(std::string(s).c_str()); }

inline bool IsDate(std::string_view s) {
  if (s.size() != 8 || !Digits(s)) return false;
  const int year = Number(s.substr(0, 4));
  const int month = Number(s.substr(4, 2));
  const int day = Number(s.substr(6, 2));
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1930 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

inline bool IsTime(std::string_view s) {
  if ((s.size() != 4 && s.size() != 6) || !Digits(s)) return false;
  return Number(s.substr(0, 2)) < 24 && Number(s.substr(2, 2)) < 60 &&
         (s.size() == 4 || Number(s.substr(4, 2)) < 60);
}

inline bool IsPrintableAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

inline std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The rules one record's fields break.
inline void CheckRecord(const std::map<std::string, std::string>& f, size_t n,
                        std::vector<std::string>& breaks) {
  const std::string where = "record " + std::to_string(n) + ": ";
  const auto get = [&](const char* name) -> const std::string* {
    const auto it = f.find(name);
    return it == f.end() ? nullptr : &it->second;
  };
  if (get("CALL") == nullptr || get("CALL")->empty()) breaks.push_back(where + "no CALL");
  if (get("QSO_DATE") == nullptr || !IsDate(*get("QSO_DATE"))) {
    breaks.push_back(where + "QSO_DATE missing or not YYYYMMDD");
  }
  if (get("TIME_ON") == nullptr || !IsTime(*get("TIME_ON"))) {
    breaks.push_back(where + "TIME_ON missing or not HHMM(SS)");
  }
  if (const std::string* band = get("BAND")) {
    const std::string* freq = get("FREQ");
    const double mhz = freq == nullptr ? -1 : std::atof(freq->c_str());
    const auto match = std::find_if(std::begin(kBands), std::end(kBands),
                                    [&](const Band& b) { return Upper(b.name) == Upper(*band); });
    if (match == std::end(kBands)) {
      breaks.push_back(where + "BAND " + *band + " is not a band");
    } else if (freq != nullptr && (mhz < match->lowest_mhz || mhz > match->highest_mhz)) {
      breaks.push_back(where + "FREQ is not in BAND " + *band);
    }
  }
  if (const std::string* mode = get("MODE"); mode != nullptr && kModes.count(*mode) == 0) {
    breaks.push_back(where + "MODE " + *mode + " is not a mode");
  }
  if (const std::string* submode = get("SUBMODE")) {
    const bool side_band = *submode == "USB" || *submode == "LSB";
    const std::string* mode = get("MODE");
    if (mode == nullptr || side_band != (*mode == "SSB")) {
      breaks.push_back(where + "SUBMODE " + *submode + " is not a submode of its MODE");
    }
  }
  for (const auto& [name, data] : f) {
    if (name.rfind("APP_", 0) != 0 && !IsPrintableAscii(data)) {
      breaks.push_back(where + name + " is not printable ASCII");
    }
  }
}

// Every rule the text breaks; none for a sound file.
inline std::vector<std::string> AdifRuleBreaks(std::string_view text) {
  std::vector<std::string> breaks;
  if (text.empty() || text[0] == '<') breaks.push_back("no header text");
  if (std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; })) {
    breaks.push_back("a byte beyond ASCII");
  }
  std::map<std::string, std::string> fields;
  std::map<std::string, std::string> header;
  bool in_header = true;
  size_t records = 0;
  size_t pos = text.find('<');
  while (pos != std::string_view::npos) {
    const size_t close = text.find('>', pos);
    if (close == std::string_view::npos) {
      breaks.push_back("a tag without '>'");
      break;
    }
    const std::string tag(text.substr(pos + 1, close - pos - 1));
    const size_t colon = tag.find(':');
    const std::string name = Upper(tag.substr(0, colon));
    size_t next = close + 1;
    if (name == "EOH" || name == "EOR") {
      if (name == "EOH") {
        header = fields;
        in_header = false;
      } else {
        if (in_header) breaks.push_back("a record before <EOH>");
        CheckRecord(fields, ++records, breaks);
      }
      fields.clear();
    } else {
      const std::string length = colon == std::string::npos ? "" : tag.substr(colon + 1);
      if (!Digits(length)) {
        breaks.push_back(name + " has no length");
        break;
      }
      const size_t data_length = static_cast<size_t>(Number(length));
      if (close + 1 + data_length > text.size()) {
        breaks.push_back(name + " runs past the end");
        break;
      }
      fields[name] = std::string(text.substr(close + 1, data_length));
      next = close + 1 + data_length;
    }
    const size_t following = text.find('<', next);
    const std::string_view between =
        text.substr(next, (following == std::string_view::npos ? text.size() : following) - next);
    if (between.find_first_not_of(" \r\n") != std::string_view::npos) {
      breaks.push_back("the length of " + name + " is not the length of its data");
    }
    pos = following;
  }
  if (!fields.empty()) breaks.push_back("fields after the last <EOR>");
  if (header["ADIF_VER"] != "3.1.4") breaks.push_back("ADIF_VER is not 3.1.4");
  if (header["PROGRAMID"].empty()) breaks.push_back("no PROGRAMID");
  return breaks;
}

// How a reader counts the length of a field's data: in bytes, as ADIF says, or in the text's
// UTF-8 characters, as readers written in JavaScript do (a byte that is no UTF-8 counting as one).
enum class LengthUnit { kBytes, kCharacters };

// The records of an ADI text as such a reader reads them: each record's fields, by name in upper
// case.
inline std::vector<std::map<std::string, std::string>> RecordsAsRead(std::string_view text,
                                                                     LengthUnit unit) {
  const auto character_length = [unit](unsigned char lead) -> size_t {
    if (unit == LengthUnit::kBytes) return 1;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xC2 && lead < 0xE0) return 2;
    return 1;
  };
  std::vector<std::map<std::string, std::string>> records;
  std::map<std::string, std::string> fields;
  size_t pos = text.find('<');
  while (pos != std::string_view::npos) {
    const size_t close = text.find('>', pos);
    if (close == std::string_view::npos) break;
    const std::string tag(text.substr(pos + 1, close - pos - 1));
    const size_t colon = tag.find(':');
    const std::string name = Upper(tag.substr(0, colon));
    size_t next = close + 1;
    if (name == "EOH") {
      fields.clear();
    } else if (name == "EOR") {
      records.push_back(fields);
      fields.clear();
    } else if (colon != std::string::npos) {
      for (int n = Number(tag.substr(colon + 1)); n > 0 && next < text.size(); --n) {
        next =
            std::min(text.size(), next + character_length(static_cast<unsigned char>(text[next])));
      }
      fields[name] = std::string(text.substr(close + 1, next - close - 1));
    }
    pos = text.find('<', next);
  }
  return records;
}

}  // namespace pelmo::adif_check
