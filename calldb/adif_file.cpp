#include "calldb/adif_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <map>
#include <variant>

#include "calldb/adif_bands.h"
#include "calldb/adif_scanner.h"
#include "calldb/adif_text.h"
#include "device/ascii_text.h"
#include "device/clock.h"
#include "device/digit_fields.h"
#include "device/number_text.h"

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

// pelmo's own fields: the log's texts byte for byte where the standard fields cannot carry them.
constexpr std::string_view kOwnCall = "APP_PELMO_CALL";
constexpr std::string_view kOwnFreq = "APP_PELMO_FREQ";
constexpr std::string_view kOwnMode = "APP_PELMO_MODE";
constexpr std::string_view kOwnInfo = "APP_PELMO_INFO";
// ADI is a text of ASCII, and readers count a length in bytes or in characters: they agree only
// on ASCII. A text of the log with a byte outside printable ASCII (a hand-edited note in UTF-8 or
// in the PC's code page) goes into pelmo's own field under this suffix as its bytes in hexadecimal
// ("caf\xC3\xA9" as 636166C3A9), so that every reader stays in step and pelmo's import gets the
// exact bytes back; the standard field beside it holds an ASCII rendering of the text.
constexpr std::string_view kHexSuffix = "_HEX";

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

// ADIF counts its dates from 1930.
constexpr int kFirstAdifYear = 1930;
constexpr int kLastHour = 23;
constexpr int kLastMinuteOrSecond = 59;
constexpr int kMonths = 12;

// What the log's quoted fields cannot hold: the quote would end the field, a line end the record.
constexpr std::string_view kNotInTheLog = "\"\r\n";

// ---- Texts in both directions

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

// The log's mode text of an ADIF MODE and SUBMODE: the side band of SSB, else the mode and the
// submode after it ("MFSK FT4"), so that neither is lost and both go out again.
std::string LogModeOfAdif(std::string_view mode, std::string_view submode) {
  const std::string upper_mode = UpperedAscii(mode);
  const std::string upper_submode = UpperedAscii(submode);
  if (upper_mode == kSideBandMode && IsSideBand(upper_submode)) {
    return Padded(upper_submode, kModeTextWidth);
  }
  if (upper_mode.empty() || upper_submode.empty()) {
    return Padded(upper_mode + upper_submode, kModeTextWidth);
  }
  return Padded(upper_mode + " " + upper_submode, kModeTextWidth);
}

// The MODE and SUBMODE of a mode text of the log, where ADIF has them: "USB" is SSB's side band,
// "MFSK FT4" a mode of ADIF's list and a submode of it (SSB has none but its side bands).
struct AdifMode {
  std::string mode;
  std::string submode;  // empty for none
};
std::optional<AdifMode> AdifModeOfLog(std::string_view mode_text) {
  const std::string_view mode = WithoutOuterBlanks(mode_text);
  if (IsSideBand(mode)) return AdifMode{std::string(kSideBandMode), std::string(mode)};
  if (IsAdifMode(mode)) return AdifMode{std::string(mode), ""};
  const size_t blank = mode.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view main = mode.substr(0, blank);
  const std::string_view sub = mode.substr(blank + 1);
  if (!IsAdifMode(main) || main == kSideBandMode || sub.empty() ||
      sub.find(' ') != std::string_view::npos) {
    return std::nullopt;
  }
  return AdifMode{std::string(main), std::string(sub)};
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

// A standard field that says something: an empty one (<FREQ:0>, as loggers write a field they
// have no value for) is as good as none.
const FieldValue* FindGiven(const Record& record, std::string_view name) {
  const FieldValue* field = Find(record, name);
  return field == nullptr || WithoutOuterBlanks(field->data).empty() ? nullptr : field;
}

// A text of the log and the field it was taken from, for the check that the log can hold it.
struct TakenText {
  std::string* text;
  std::string field;
};

// pelmo's own fields and the log's texts they carry, in the order of TakenTexts.
constexpr std::array<std::string_view, 4> kOwnFields = {kOwnCall, kOwnFreq, kOwnMode, kOwnInfo};

std::string HexName(std::string_view own_field) { return JoinedText({own_field, kHexSuffix}); }

// Puts the texts that pelmo's own fields carry in the place of the standard fields' ones: the
// hexadecimal form first, as it holds the exact bytes. A fault when a hexadecimal form is none.
std::optional<AdifFault> TakeOwnFields(const Record& record, std::array<TakenText, 4>& taken) {
  for (size_t i = 0; i < taken.size(); ++i) {
    const std::string hex_name = HexName(kOwnFields[i]);
    if (const FieldValue* hex = Find(record, hex_name)) {
      const std::optional<std::string> bytes = BytesOfHex(hex->data);
      if (!bytes) {
        return AdifFault{hex->line,
                         hex_name + " " + QuotedText(hex->data) + " is not bytes in hexadecimal"};
      }
      *taken[i].text = *bytes;
      taken[i].field = hex_name;
    } else if (const FieldValue* own = Find(record, kOwnFields[i])) {
      *taken[i].text = own->data;
      taken[i].field = kOwnFields[i];
    }
  }
  return std::nullopt;
}

// The log's frequency text of a record: FREQ as the status area writes it, else the band of
// BAND ("20m"), which is what the record tells; a made-up frequency in the band would claim what
// the other program never logged. A fault when FREQ is no number.
std::variant<std::string, AdifFault> FreqTextOfRecord(const Record& record) {
  if (const FieldValue* freq = FindGiven(record, kFreq)) {
    const std::optional<double> mhz = MhzOf(WithoutOuterBlanks(freq->data));
    if (!mhz) {
      return AdifFault{freq->line, "FREQ " + QuotedText(freq->data) + " is not a number of MHz"};
    }
    return FrequencyNumberText(*mhz);
  }
  if (const FieldValue* band = FindGiven(record, kBand)) {
    if (const std::optional<std::string> name = AdifBandName(band->data)) return *name;
  }
  return std::string();
}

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
    return fault(date->line, "QSO_DATE " + QuotedText(date->data) + " is not a date YYYYMMDD");
  }
  contact.date = *log_date;
  const std::optional<std::string> log_time = LogTimeOfAdif(time->data);
  if (!log_time) {
    return fault(time->line, "TIME_ON " + QuotedText(time->data) + " is not a time HHMM or HHMMSS");
  }
  contact.time = *log_time;
  std::variant<std::string, AdifFault> freq_text = FreqTextOfRecord(record);
  if (auto* freq_fault = std::get_if<AdifFault>(&freq_text)) return std::move(*freq_fault);
  contact.freq_text = std::move(std::get<std::string>(freq_text));
  const std::string_view mode = FindGiven(record, kMode) != nullptr ? DataOf(record, kMode) : "";
  const std::string_view submode =
      FindGiven(record, kSubmode) != nullptr ? DataOf(record, kSubmode) : "";
  if (!mode.empty() || !submode.empty()) contact.mode_text = LogModeOfAdif(mode, submode);
  contact.station_info = std::string(DataOf(record, kComment));

  std::array<TakenText, 4> taken = {{
      {&contact.call, std::string(kCall)},
      {&contact.freq_text, std::string(kFreq)},
      {&contact.mode_text, std::string(kMode)},
      {&contact.station_info, std::string(kComment)},
  }};
  if (std::optional<AdifFault> own_fault = TakeOwnFields(record, taken)) return *own_fault;
  if (contact.call.empty()) {
    return fault(Find(record, taken[0].field)->line, taken[0].field + " is empty");
  }
  for (const TakenText& t : taken) {
    if (t.text->find_first_of(kNotInTheLog) == std::string::npos) continue;
    const FieldValue* from = Find(record, t.field);
    return fault(from != nullptr ? from->line : record_line,
                 t.field + " holds a double quote or a line end, which the log cannot hold");
  }
  return contact;
}

// Whether the contact of a record holds what the field said: the standard fields pelmo reads
// (BAND where there is no FREQ and it names a band; with FREQ it follows from it), pelmo's own,
// and any field left empty.
bool IsKept(const Record& record, std::string_view name, const FieldValue& field) {
  if (WithoutOuterBlanks(field.data).empty()) return true;
  if (name == kBand) return FindGiven(record, kFreq) != nullptr || AdifBandName(field.data);
  constexpr std::array<std::string_view, 7> kRead = {kCall, kQsoDate, kTimeOn, kFreq,
                                                     kMode, kSubmode, kComment};
  if (std::find(kRead.begin(), kRead.end(), name) != kRead.end()) return true;
  return std::any_of(kOwnFields.begin(), kOwnFields.end(),
                     [&](std::string_view own) { return name == own || name == HexName(own); });
}

void AddField(Record& record, std::string_view name, std::string data) {
  record.emplace(std::string(name), FieldValue{std::move(data), 0});
}

// The standard fields of a contact that AdifFaultOf passes.
Record StandardFields(const LoggedContact& contact) {
  Record record;
  AddField(record, kCall, UpperedAscii(AsciiRendering(contact.call)));
  const std::optional<Date> date = LogDate(contact.date);
  AddField(record, kQsoDate,
           FourDigits(date->year) + TwoDigits(date->month) + TwoDigits(date->day));
  AddField(record, kTimeOn, *AdifTimeOfLog(contact.time));
  if (const std::optional<std::string> freq = AdifFreqOfLog(contact.freq_text)) {
    if (const auto band = BandOfFrequency(*MhzOf(*freq)))
      AddField(record, kBand, std::string(*band));
    AddField(record, kFreq, *freq);
  } else if (const std::optional<std::string> band = AdifBandName(contact.freq_text)) {
    AddField(record, kBand, *band);
  }
  if (const std::optional<AdifMode> mode = AdifModeOfLog(contact.mode_text)) {
    AddField(record, kMode, mode->mode);
    if (!mode->submode.empty()) AddField(record, kSubmode, mode->submode);
  }
  if (!contact.station_info.empty()) {
    AddField(record, kComment, AsciiRendering(contact.station_info));
  }
  return record;
}

// pelmo's own field of a text the standard fields do not give back: under its own name when the
// text is printable ASCII, else as its bytes in hexadecimal.
void AddOwnField(Record& record, std::string_view own_field, const std::string& text) {
  if (IsPrintableAscii(text)) {
    AddField(record, own_field, text);
  } else {
    AddField(record, HexName(own_field), HexOfBytes(text));
  }
}

std::string FieldText(std::string_view name, std::string_view data) {
  return JoinedText({"<", name, ":", std::to_string(data.size()), ">", data});
}

// The order in which a record's fields are written: the standard ones, then pelmo's own, each in
// the plain or the hexadecimal form.
std::vector<std::string> WrittenOrder() {
  std::vector<std::string> order = {
      std::string(kCall), std::string(kQsoDate), std::string(kTimeOn),  std::string(kFreq),
      std::string(kBand), std::string(kMode),    std::string(kSubmode), std::string(kComment),
  };
  for (const std::string_view own : kOwnFields) {
    order.emplace_back(own);
    order.push_back(HexName(own));
  }
  return order;
}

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
  if (!AdifTimeOfLog(contact.time))
    return "the time " + QuotedText(contact.time) + " is not HH:MM:SS";
  if (!LogDate(contact.date)) {
    return "the date " + QuotedText(contact.date) + " is not MM-DD-YYYY from 1930 on";
  }
  return std::nullopt;
}

std::string AdifRecordText(const LoggedContact& contact) {
  Record record = StandardFields(contact);
  // What the standard fields give back; where that is not the log's text, pelmo's own field
  // carries the text as well.
  const LoggedContact given_back = std::get<LoggedContact>(ContactOfRecord(record, 0));
  if (given_back.call != contact.call) AddOwnField(record, kOwnCall, contact.call);
  if (given_back.freq_text != contact.freq_text) AddOwnField(record, kOwnFreq, contact.freq_text);
  if (given_back.mode_text != contact.mode_text) AddOwnField(record, kOwnMode, contact.mode_text);
  if (given_back.station_info != contact.station_info) {
    AddOwnField(record, kOwnInfo, contact.station_info);
  }
  std::string text;
  for (const std::string& name : WrittenOrder()) {
    if (const FieldValue* field = Find(record, name)) text += FieldText(name, field->data) + " ";
  }
  text += "<EOR>";
  text += kLineEnd;
  return text;
}

AdifRead ReadAdif(std::string_view text) {
  AdifScanner scanner(text);
  AdifRead read;
  const auto failed = [&read](AdifFault fault) {
    read.contacts.clear();
    read.not_kept.clear();
    read.fault = std::move(fault);
    return read;
  };
  Record record;
  size_t record_line = 0;
  bool header_ended = false;
  // Until <EOH> (or the end of a first record, in a file without one) the text may be the
  // header's free text, where ADIF allows anything: a '<' that starts no tag there ("Andy
  // <kb1oiq@arrl.net>", as xlog writes its authors) is text. Were there no header after all, the
  // first such fault stands.
  bool in_header = true;
  std::optional<AdifFault> passed_over;
  for (;;) {
    std::variant<AdifItem, AdifFault> next = scanner.Next();
    if (auto* fault = std::get_if<AdifFault>(&next)) {
      if (!in_header) return failed(std::move(*fault));
      if (!passed_over) passed_over = std::move(*fault);
      scanner.PassOverTag();
      continue;
    }
    AdifItem& item = std::get<AdifItem>(next);
    if (item.name.empty()) break;
    if (item.name == kAdifEndOfHeader) {
      // What came before was the header's; a header after records is no ADIF file.
      if (header_ended || !read.contacts.empty()) {
        return failed({item.line, "<EOH> after the header"});
      }
      header_ended = true;
      in_header = false;
      passed_over.reset();
      record.clear();
      continue;
    }
    if (item.name == kAdifEndOfRecord) {
      if (record.empty()) continue;  // an empty record is no contact
      if (passed_over) return failed(std::move(*passed_over));
      in_header = false;
      std::variant<LoggedContact, AdifFault> contact = ContactOfRecord(record, record_line);
      if (auto* fault = std::get_if<AdifFault>(&contact)) return failed(std::move(*fault));
      read.contacts.push_back(std::move(std::get<LoggedContact>(contact)));
      for (const auto& [name, field] : record) {
        if (!IsKept(record, name, field)) ++read.not_kept[name];
      }
      record.clear();
      continue;
    }
    if (record.empty()) record_line = item.line;
    const std::string name = item.name;
    if (!record.emplace(name, FieldValue{std::move(item.data), item.line}).second) {
      return failed({item.line, name + " is given twice in one record"});
    }
  }
  if (passed_over) return failed(std::move(*passed_over));
  if (!record.empty()) return failed({record_line, "the record has no <EOR>"});
  return read;
}

}  // namespace pelmo
