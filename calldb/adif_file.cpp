#include "calldb/adif_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <variant>

#include "device/ascii_text.h"
#include "device/clock.h"
#include "device/digit_fields.h"
#include "device/number_text.h"
#include "device/visible_text.h"

namespace pelmo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kAdifVersion = "3.1.4";
constexpr std::string_view kProgramId = "pelmo";

// The standard fields pelmo reads and writes.
constexpr std::string_view kCall = "CALL";
constexpr std::string_view kQsoDate = "QSO_DATE";
constexpr std::string_view kTimeOn = "TIME_ON";
constexpr std::string_view kFreq = "FREQ";
constexpr std::string_view kBand = "BAND";
constexpr std::string_view kMode = "MODE";
constexpr std::string_view kSubmode = "SUBMODE";
constexpr std::string_view kComment = "COMMENT";
constexpr std::string_view kEndOfHeader = "EOH";
constexpr std::string_view kEndOfRecord = "EOR";

// pelmo's own fields: the log's texts byte for byte where the standard fields cannot carry them.
constexpr std::string_view kOwnCall = "APP_PELMO_CALL";
constexpr std::string_view kOwnFreq = "APP_PELMO_FREQ";
constexpr std::string_view kOwnMode = "APP_PELMO_MODE";
constexpr std::string_view kOwnInfo = "APP_PELMO_INFO";

// The log's mode texts are five characters wide ("CW   ").
constexpr size_t kModeTextWidth = 5;
constexpr std::string_view kSideBandMode = "SSB";
constexpr std::array<std::string_view, 2> kSideBands = {"LSB", "USB"};

// ADIF's modes (its Mode enumeration); a mode text of the log that is one of them goes into MODE.
constexpr auto kAdifModes = std::to_array<std::string_view>({
    "AM",     "ARDOP",   "ATV",  "CHIP",  "CLO",    "CONTESTI", "CW",     "DIGITALVOICE",
    "DOMINO", "DYNAMIC", "FAX",  "FM",    "FSK441", "FT8",      "HELL",   "ISCAT",
    "JT4",    "JT6M",    "JT9",  "JT44",  "JT65",   "MFSK",     "MSK144", "MT63",
    "OLIVIA", "OPERA",   "PAC",  "PAX",   "PKT",    "PSK",      "PSK2K",  "Q15",
    "QRA64",  "ROS",     "RTTY", "RTTYM", "SSB",    "SSTV",     "T10",    "THOR",
    "THRB",   "TOR",     "V4",   "VOI",   "WINMOR", "WSPR",
});

// ADIF's bands within the FT-1000D's reach (100 kHz to 30 MHz), their edges in MHz, both edges
// belonging to the band.
struct BandRow {
  std::string_view name;
  double lowest_mhz;
  double highest_mhz;
};
constexpr auto kBands = std::to_array<BandRow>({
    {"2190m", 0.1357, 0.1378},
    {"630m", 0.472, 0.479},
    {"560m", 0.501, 0.504},
    {"160m", 1.8, 2.0},
    {"80m", 3.5, 4.0},
    {"60m", 5.06, 5.45},
    {"40m", 7.0, 7.3},
    {"30m", 10.1, 10.15},
    {"20m", 14.0, 14.35},
    {"17m", 18.068, 18.168},
    {"15m", 21.0, 21.45},
    {"12m", 24.89, 24.99},
    {"10m", 28.0, 29.7},
});

// ADIF counts its dates from 1930.
constexpr int kFirstAdifYear = 1930;
constexpr int kLastHour = 23;
constexpr int kLastMinuteOrSecond = 59;
constexpr int kMonths = 12;

// What the log's quoted fields cannot hold: the quote would end the field, a line end the record.
constexpr std::string_view kNotInTheLog = "\"\r\n";

// ---- Texts in both directions

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

struct Date {
  int year;
  int month;
  int day;
};

bool IsValidDate(const Date& d) {
  return d.year >= kFirstAdifYear && d.month >= 1 && d.month <= kMonths && d.day >= 1 &&
         d.day <= DaysInMonth(d.year, d.month);
}

bool IsValidTime(int hour, int minute, int second) {
  return hour <= kLastHour && minute <= kLastMinuteOrSecond && second <= kLastMinuteOrSecond;
}

std::string TwoDigits(int value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}
std::string FourDigits(int value) { return TwoDigits(value / 100) + TwoDigits(value % 100); }

// The log's date "MM-DD-YYYY" of a valid date.
std::optional<Date> LogDate(std::string_view text) {
  const auto parts = DigitFields<3>(text, {2, 2, 4}, '-');
  if (!parts) return std::nullopt;
  const Date date{(*parts)[2], (*parts)[0], (*parts)[1]};
  if (!IsValidDate(date)) return std::nullopt;
  return date;
}

std::optional<Date> AdifDate(std::string_view text) {
  const auto parts = DigitFields<3>(text, {4, 2, 2}, std::nullopt);
  if (!parts) return std::nullopt;
  const Date date{(*parts)[0], (*parts)[1], (*parts)[2]};
  if (!IsValidDate(date)) return std::nullopt;
  return date;
}

// The log's time "HH:MM:SS" as ADIF's HHMMSS, of a valid time.
std::optional<std::string> AdifTimeOfLog(std::string_view text) {
  const auto parts = DigitFields<3>(text, {2, 2, 2}, ':');
  if (!parts || !IsValidTime((*parts)[0], (*parts)[1], (*parts)[2])) return std::nullopt;
  return TwoDigits((*parts)[0]) + TwoDigits((*parts)[1]) + TwoDigits((*parts)[2]);
}

// ADIF's HHMM or HHMMSS as the log's "HH:MM:SS".
std::optional<std::string> LogTimeOfAdif(std::string_view text) {
  std::optional<std::array<int, 3>> parts;
  if (text.size() == 4) {
    if (const auto short_form = DigitFields<2>(text, {2, 2}, std::nullopt)) {
      parts = std::array<int, 3>{(*short_form)[0], (*short_form)[1], 0};
    }
  } else {
    parts = DigitFields<3>(text, {2, 2, 2}, std::nullopt);
  }
  if (!parts || !IsValidTime((*parts)[0], (*parts)[1], (*parts)[2])) return std::nullopt;
  return TwoDigits((*parts)[0]) + ":" + TwoDigits((*parts)[1]) + ":" + TwoDigits((*parts)[2]);
}

std::optional<std::string> LogDateOfAdif(std::string_view text) {
  const std::optional<Date> date = AdifDate(text);
  if (!date) return std::nullopt;
  return TwoDigits(date->month) + "-" + TwoDigits(date->day) + "-" + FourDigits(date->year);
}

// A frequency as ADIF writes a number of MHz without a sign: digits, at most one point, and at
// least one digit ("14.25", "0.1357", ".5").
std::optional<double> MhzOf(std::string_view text) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const bool digits_only = std::all_of(whole.begin(), whole.end(), IsDigit) &&
                           std::all_of(fraction.begin(), fraction.end(), IsDigit);
  if (!digits_only || (whole.empty() && fraction.empty())) return std::nullopt;
  if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The FREQ of the log's frequency text, when it is a number: its blanks dropped and a point at
// its start led by a 0, as other programs expect it.
std::optional<std::string> AdifFreqOfLog(std::string_view freq_text) {
  std::string text(WithoutOuterBlanks(freq_text));
  if (!MhzOf(text)) return std::nullopt;
  if (text.front() == '.') text.insert(0, 1, '0');
  return text;
}

bool IsSideBand(std::string_view text) {
  return std::find(kSideBands.begin(), kSideBands.end(), text) != kSideBands.end();
}

bool IsAdifMode(std::string_view text) {
  return std::find(kAdifModes.begin(), kAdifModes.end(), text) != kAdifModes.end();
}

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The log's mode text of an ADIF MODE and SUBMODE: the side band of SSB, else the mode.
std::string LogModeOfAdif(std::string_view mode, std::string_view submode) {
  const std::string upper_mode = UpperedAscii(mode);
  const std::string upper_submode = UpperedAscii(submode);
  if (upper_mode == kSideBandMode && IsSideBand(upper_submode)) {
    return Padded(upper_submode, kModeTextWidth);
  }
  return Padded(upper_mode, kModeTextWidth);
}

// ADIF's String type is printable ASCII: another byte is shown as '?' in a standard field.
std::string PrintableAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c < ' ' || c > '~') c = '?';
  }
  return out;
}

// ---- Records

struct FieldValue {
  std::string data;
  size_t line = 0;
};
// A record's fields by their names in upper case.
using Record = std::map<std::string, FieldValue, std::less<>>;

const FieldValue* Find(const Record& record, std::string_view name) {
  const auto it = record.find(name);
  return it == record.end() ? nullptr : &it->second;
}

std::string_view DataOf(const Record& record, std::string_view name) {
  const FieldValue* field = Find(record, name);
  return field == nullptr ? std::string_view() : std::string_view(field->data);
}

std::string Quoted(std::string_view text) { return "'" + VisibleText(text) + "'"; }

// A text of the log and the field it was taken from, for the check that the log can hold it.
struct TakenText {
  std::string* text;
  std::string_view field;
};

// The contact of a record (the standard fields, pelmo's own where they stand), or its fault.
std::variant<LoggedContact, AdifFault> ContactOfRecord(const Record& record, size_t record_line) {
  const auto fault = [](size_t line, std::string reason) {
    return AdifFault{line, std::move(reason)};
  };
  const FieldValue* call = Find(record, kCall);
  if (call == nullptr || call->data.empty()) return fault(record_line, "the record has no CALL");
  const FieldValue* date = Find(record, kQsoDate);
  if (date == nullptr) return fault(record_line, "the record has no QSO_DATE");
  const FieldValue* time = Find(record, kTimeOn);
  if (time == nullptr) return fault(record_line, "the record has no TIME_ON");

  LoggedContact contact;
  contact.call = UpperedAscii(call->data);
  const std::optional<std::string> log_date = LogDateOfAdif(date->data);
  if (!log_date) {
    return fault(date->line, "QSO_DATE " + Quoted(date->data) + " is not a date YYYYMMDD");
  }
  contact.date = *log_date;
  const std::optional<std::string> log_time = LogTimeOfAdif(time->data);
  if (!log_time) {
    return fault(time->line, "TIME_ON " + Quoted(time->data) + " is not a time HHMM or HHMMSS");
  }
  contact.time = *log_time;
  if (const FieldValue* freq = Find(record, kFreq)) {
    const std::optional<double> mhz = MhzOf(freq->data);
    if (!mhz) return fault(freq->line, "FREQ " + Quoted(freq->data) + " is not a number of MHz");
    contact.freq_text = FrequencyNumberText(*mhz);
  }
  if (Find(record, kMode) != nullptr) {
    contact.mode_text = LogModeOfAdif(DataOf(record, kMode), DataOf(record, kSubmode));
  }
  contact.station_info = std::string(DataOf(record, kComment));

  std::array<TakenText, 4> taken = {{
      {&contact.call, kCall},
      {&contact.freq_text, kFreq},
      {&contact.mode_text, kMode},
      {&contact.station_info, kComment},
  }};
  const std::array<std::string_view, 4> own_fields = {kOwnCall, kOwnFreq, kOwnMode, kOwnInfo};
  for (size_t i = 0; i < taken.size(); ++i) {
    if (const FieldValue* own = Find(record, own_fields[i])) {
      *taken[i].text = own->data;
      taken[i].field = own_fields[i];
    }
  }
  if (contact.call.empty()) return fault(Find(record, kOwnCall)->line, "APP_PELMO_CALL is empty");
  for (const TakenText& t : taken) {
    if (t.text->find_first_of(kNotInTheLog) == std::string::npos) continue;
    const FieldValue* from = Find(record, t.field);
    return fault(from != nullptr ? from->line : record_line,
                 std::string(t.field) + " holds a double quote or a line end, which the log " +
                     "cannot hold");
  }
  return contact;
}

void AddField(Record& record, std::string_view name, std::string data) {
  record.emplace(std::string(name), FieldValue{std::move(data), 0});
}

// The standard fields of a contact that AdifFaultOf passes.
Record StandardFields(const LoggedContact& contact) {
  Record record;
  AddField(record, kCall, UpperedAscii(PrintableAscii(contact.call)));
  const std::optional<Date> date = LogDate(contact.date);
  AddField(record, kQsoDate,
           FourDigits(date->year) + TwoDigits(date->month) + TwoDigits(date->day));
  AddField(record, kTimeOn, *AdifTimeOfLog(contact.time));
  if (const std::optional<std::string> freq = AdifFreqOfLog(contact.freq_text)) {
    if (const auto band = BandOfFrequency(*MhzOf(*freq)))
      AddField(record, kBand, std::string(*band));
    AddField(record, kFreq, *freq);
  }
  std::string mode = contact.mode_text;
  mode.erase(mode.find_last_not_of(' ') + 1);
  if (IsSideBand(mode)) {
    AddField(record, kMode, std::string(kSideBandMode));
    AddField(record, kSubmode, mode);
  } else if (IsAdifMode(mode)) {
    AddField(record, kMode, mode);
  }
  if (!contact.station_info.empty()) {
    AddField(record, kComment, PrintableAscii(contact.station_info));
  }
  return record;
}

std::string FieldText(std::string_view name, std::string_view data) {
  return "<" + std::string(name) + ":" + std::to_string(data.size()) + ">" + std::string(data);
}

// The order in which a record's fields are written.
constexpr auto kWrittenOrder = std::to_array<std::string_view>({
    kCall,
    kQsoDate,
    kTimeOn,
    kFreq,
    kBand,
    kMode,
    kSubmode,
    kComment,
    kOwnCall,
    kOwnFreq,
    kOwnMode,
    kOwnInfo,
});

// ---- Reading

// One tag of an ADIF text and the data its length takes.
struct Item {
  std::string name;  // upper case; empty at the end of the text
  std::string data;
  size_t line = 0;
};

class AdifScanner {
 public:
  explicit AdifScanner(std::string_view text) : text_(text) {}

  // The next tag, an item without a name at the end of the text, or the fault of a broken tag.
  std::variant<Item, AdifFault> Next() {
    const size_t open = text_.find('<', pos_);
    MoveTo(open == std::string_view::npos ? text_.size() : open);
    if (open == std::string_view::npos) return Item{"", "", line_};
    const size_t tag_line = line_;
    const size_t close = text_.find_first_of("<>\r\n", open + 1);
    if (close == std::string_view::npos || text_[close] != '>') {
      return AdifFault{tag_line, "a tag without its '>': " + Quoted(Rest(open))};
    }
    const std::string_view tag_text = text_.substr(open + 1, close - open - 1);
    MoveTo(close + 1);
    const size_t colon = tag_text.find(':');
    const std::string name = UpperedAscii(tag_text.substr(0, colon));
    if (!IsFieldName(name))
      return AdifFault{tag_line, "a tag without a field name: " + Tag(tag_text)};
    if (name == kEndOfHeader || name == kEndOfRecord) return Item{name, "", tag_line};
    if (colon == std::string_view::npos) {
      return AdifFault{tag_line, "the field " + name + " has no length"};
    }
    std::string_view length_text = tag_text.substr(colon + 1);
    length_text = length_text.substr(0, length_text.find(':'));
    if (!AllDigits(length_text)) {
      return AdifFault{tag_line, "the length of " + name + " is not a number: " + Tag(tag_text)};
    }
    const std::optional<size_t> length = LengthWithin(length_text, text_.size() - pos_);
    if (!length) {
      return AdifFault{tag_line, "the data of " + name + " runs past the end of the file"};
    }
    Item item{name, std::string(text_.substr(pos_, *length)), tag_line};
    MoveTo(pos_ + *length);
    return item;
  }

 private:
  void MoveTo(size_t pos) {
    line_ += static_cast<size_t>(std::count(text_.begin() + static_cast<long>(pos_),
                                            text_.begin() + static_cast<long>(pos), '\n'));
    pos_ = pos;
  }
  std::string_view Rest(size_t from) const { return text_.substr(from); }
  static std::string Tag(std::string_view tag_text) {
    return Quoted("<" + std::string(tag_text) + ">");
  }
  static bool IsFieldName(std::string_view name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c <= '~'; });
  }
  // The length of a digit text when it is no more than `left`.
  static std::optional<size_t> LengthWithin(std::string_view digits, size_t left) {
    size_t length = 0;
    for (const char c : digits) {
      length = length * 10 + static_cast<size_t>(c - '0');
      if (length > left) return std::nullopt;
    }
    return length;
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t line_ = 1;
};

}  // namespace

LoggedContact ContactOfFields(std::span<const std::string> fields) {
  return {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
}

std::vector<std::string> FieldsOfContact(const LoggedContact& c) {
  return {c.call, c.freq_text, c.mode_text, c.time, c.date, c.station_info};
}

std::string AdifHeaderText() {
  std::string text = "Contacts of pelmo's log CALSIGN.db";
  text += kLineEnd;
  text += FieldText("ADIF_VER", kAdifVersion);
  text += kLineEnd;
  text += FieldText("PROGRAMID", kProgramId);
  text += kLineEnd;
  text += "<EOH>";
  text += kLineEnd;
  return text;
}

std::optional<std::string> AdifFaultOf(const LoggedContact& contact) {
  const std::array<std::pair<const std::string*, std::string_view>, 6> texts = {{
      {&contact.call, "the call sign"},
      {&contact.freq_text, "the frequency"},
      {&contact.mode_text, "the mode"},
      {&contact.time, "the time"},
      {&contact.date, "the date"},
      {&contact.station_info, "the station information"},
  }};
  for (const auto& [text, what] : texts) {
    if (text->find_first_of(kNotInTheLog) != std::string::npos) {
      return std::string(what) + " holds a double quote or a line end";
    }
  }
  if (contact.call.empty()) return "there is no call sign";
  if (!AdifTimeOfLog(contact.time)) return "the time " + Quoted(contact.time) + " is not HH:MM:SS";
  if (!LogDate(contact.date)) {
    return "the date " + Quoted(contact.date) + " is not MM-DD-YYYY from 1930 on";
  }
  return std::nullopt;
}

std::string AdifRecordText(const LoggedContact& contact) {
  Record record = StandardFields(contact);
  // What the standard fields give back; where that is not the log's text, pelmo's own field
  // carries the text as well.
  const LoggedContact given_back = std::get<LoggedContact>(ContactOfRecord(record, 0));
  if (given_back.call != contact.call) AddField(record, kOwnCall, contact.call);
  if (given_back.freq_text != contact.freq_text) AddField(record, kOwnFreq, contact.freq_text);
  if (given_back.mode_text != contact.mode_text) AddField(record, kOwnMode, contact.mode_text);
  if (given_back.station_info != contact.station_info) {
    AddField(record, kOwnInfo, contact.station_info);
  }
  std::string text;
  for (const std::string_view name : kWrittenOrder) {
    if (const FieldValue* field = Find(record, name)) text += FieldText(name, field->data) + " ";
  }
  text += "<EOR>";
  text += kLineEnd;
  return text;
}

std::optional<std::string_view> BandOfFrequency(double freq_mhz) {
  for (const BandRow& band : kBands) {
    if (freq_mhz >= band.lowest_mhz && freq_mhz <= band.highest_mhz) return band.name;
  }
  return std::nullopt;
}

AdifRead ReadAdif(std::string_view text) {
  AdifScanner scanner(text);
  AdifRead read;
  const auto failed = [&read](AdifFault fault) {
    read.contacts.clear();
    read.fault = std::move(fault);
    return read;
  };
  Record record;
  size_t record_line = 0;
  bool header_ended = false;
  for (;;) {
    std::variant<Item, AdifFault> next = scanner.Next();
    if (auto* fault = std::get_if<AdifFault>(&next)) return failed(std::move(*fault));
    Item& item = std::get<Item>(next);
    if (item.name.empty()) break;
    if (item.name == kEndOfHeader) {
      // What came before was the header's; a header after records is no ADIF file.
      if (header_ended || !read.contacts.empty()) {
        return failed({item.line, "<EOH> after the header"});
      }
      header_ended = true;
      record.clear();
      continue;
    }
    if (item.name == kEndOfRecord) {
      if (record.empty()) continue;  // an empty record is no contact
      std::variant<LoggedContact, AdifFault> contact = ContactOfRecord(record, record_line);
      if (auto* fault = std::get_if<AdifFault>(&contact)) return failed(std::move(*fault));
      read.contacts.push_back(std::move(std::get<LoggedContact>(contact)));
      record.clear();
      continue;
    }
    if (record.empty()) record_line = item.line;
    const std::string name = item.name;
    if (!record.emplace(name, FieldValue{std::move(item.data), item.line}).second) {
      return failed({item.line, name + " is given twice in one record"});
    }
  }
  if (!record.empty()) return failed({record_line, "the record has no <EOR>"});
  return read;
}

}  // namespace pelmo
