#include "calldb/contact_log.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "calldb/adif_screens.h"
#include "common/key_table.h"
#include "common/line_input.h"
#include "common/record_syntax.h"
#include "device/ascii_text.h"
#include "device/key_press.h"
#include "operator/clear_lower_area.h"

namespace pelmo {

namespace {

// File channels of the log and the printer; no other file of the call book is open meanwhile.
constexpr int kLogChannel = 1;
constexpr int kPrinterChannel = 2;
constexpr std::string_view kPrinterName = "lpt1";

// The look-up shows the first 63 characters of a station information, so that is all it takes.
constexpr size_t kStationInfoLength = 63;
// "MM-DD-YR"
constexpr size_t kDateFilterLength = 8;
// The short pause with "*** Done ***" on the screen.
constexpr auto kDonePause = EmptyCount(2000);

// The record's fields, in their order in the file.
enum Field : size_t { kCall, kFrequency, kMode, kTime, kDate, kStationInfo, kFieldCount };

LineKeyWait KeyWaitOf(CallBookPoll& poll) {
  return [&poll] { return poll.WaitForKey(); };
}

// The record of one contact. The time and the date come from one reading of the clock, so a
// contact logged on the stroke of midnight gets the new day's date with the new day's time.
std::vector<std::string> ContactRecord(Session& session, std::string_view call_sign,
                                       const std::string& station_info) {
  const LocalTime now = session.console().Now();
  return {UpperedAscii(call_sign), session.poll.freq_text, session.poll.mode_text,
          Console::TimeText(now),  Console::DateText(now), station_info};
}

void WriteOptions(Console& console) {
  console.WriteAt(25, 15, "ESC - Return to Call Look-up");
  console.WriteAt(23, 4,
                  "            F  - Log Call to File with Current Info From Radio          ");
  console.WriteAt(24, 16, "P  - Print Call Log File Options");
}

enum class LogChoice { kBack, kLogContact, kPrintLog, kExportAdif, kImportAdif };

struct OptionKey {
  Key key;
  LogChoice choice;
};

// A and I, the ADIF export and import, are not among the lines the options show.
constexpr std::array<OptionKey, 9> kOptionKeys = {{
    {kEsc, LogChoice::kBack},
    {'F', LogChoice::kLogContact},
    {'f', LogChoice::kLogContact},
    {'P', LogChoice::kPrintLog},
    {'p', LogChoice::kPrintLog},
    {'A', LogChoice::kExportAdif},
    {'a', LogChoice::kExportAdif},
    {'I', LogChoice::kImportAdif},
    {'i', LogChoice::kImportAdif},
}};

std::optional<LogChoice> ChoiceOfKey(Key key) {
  if (const OptionKey* option = FindKeyRow(kOptionKeys, key)) return option->choice;
  return std::nullopt;
}

void WritePrintScreen(Console& console) {
  console.Locate(13, 31);
  console.PutText("Date Log File Print", true);
  console.Locate(20, 26);
  console.PutText("* You Must Use The Dash - *", true);
  console.WriteAt(19, 14, " Use ** for a Wildcard for either MM , DD or YR ");
}

// The log's lines, none when there is no log yet: nothing has been logged, so there is nothing
// to print or count, and the first contact logged will make the file.
std::vector<std::string> LogLines(Console& console) {
  std::vector<std::string> lines;
  if (!console.FileSize(kLogFileName)) return lines;
  console.CloseFile(kLogChannel);
  console.OpenFile(kLogChannel, kLogFileName, FileMode::kInput);
  while (!console.AtEndOfFile(kLogChannel)) lines.push_back(console.ReadLine(kLogChannel));
  console.CloseFile(kLogChannel);
  return lines;
}

// A record as the printer shows it: the contact, the station information and a separator.
void PrintRecord(Console& console, std::vector<std::string> fields) {
  fields.resize(kFieldCount);  // a hand-edited line short of fields prints them empty
  console.WriteText(kPrinterChannel,
                    "    " + fields[kCall] + "    " + fields[kFrequency] + " MHz    " +
                        fields[kMode] + "   at  " + fields[kTime] + "   on  " + fields[kDate] +
                        "        ",
                    true);
  console.WriteText(kPrinterChannel, "    Station Info: " + fields[kStationInfo], true);
  console.WriteText(kPrinterChannel, " - ", true);
}

// The heading and every record of the log dated as the filter asks, in the order of the file, as
// one print job. The job goes to the printer when its channel closes; a printer that cannot take
// it fails there.
void PrintMatchingRecords(Console& console, const std::string& filter) {
  const std::vector<std::string> lines = LogLines(console);
  console.CloseFile(kPrinterChannel);
  console.OpenFile(kPrinterChannel, kPrinterName, FileMode::kOutput);
  console.WriteText(kPrinterChannel, "     Log File Print " + filter, true);
  for (const std::string& line : lines) {
    if (IsBlankLogLine(line)) continue;
    std::vector<std::string> fields = ParseRecord(line);
    const std::string date = fields.size() > kDate ? fields[kDate] : std::string();
    if (LogDateMatches(filter, date)) PrintRecord(console, std::move(fields));
  }
  console.CloseFile(kPrinterChannel);
}

// Parts of a text never reach beyond its end: a short or empty filter, or a hand-edited date,
// gives a shorter part or an empty one.
std::string_view Middle(std::string_view text, size_t first, size_t length) {
  if (first >= text.size()) return {};
  return text.substr(first, length);
}
std::string_view LastTwo(std::string_view text) {
  return text.size() <= 2 ? text : text.substr(text.size() - 2);
}

// The month, day and year parts of a date as MM-DD-YR (or MM-DD-YYYY: the year's last two).
using DateParts = std::array<std::string_view, 3>;
DateParts PartsOf(std::string_view date) {
  return {Middle(date, 0, 2), Middle(date, 3, 2), LastTwo(date)};
}

}  // namespace

bool IsBlankLogLine(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

int NumericValue(std::string_view text) {
  size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return 0;
  int sign = 1;
  if (text[at] == '+' || text[at] == '-') {
    if (text[at] == '-') sign = -1;
    ++at;
  }
  int value = 0;
  // The date parts are two characters; a longer text stops taking digits before it overflows.
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && value < 100000000; ++at) {
    value = value * 10 + (text[at] - '0');
  }
  return sign * value;
}

bool LogDateMatches(std::string_view filter, std::string_view date) {
  const DateParts wanted = PartsOf(filter);
  const DateParts logged = PartsOf(date);
  for (size_t i = 0; i < wanted.size(); ++i) {
    const std::string_view part = wanted[i] == kAnyPart ? kAnyPart : logged[i];
    if (NumericValue(wanted[i]) != NumericValue(part)) return false;
  }
  return true;
}

void LogOptions(CallBookPoll& poll, std::string_view call_sign) {
  Console& console = poll.session().console();
  for (;;) {
    WriteOptions(console);
    const Key key = poll.WaitForKey();
    poll.PollOnce();
    const std::optional<LogChoice> choice = ChoiceOfKey(key);
    if (!choice) {
      console.Beep();
      continue;
    }
    if (*choice == LogChoice::kLogContact) LogContact(poll, call_sign);
    if (*choice == LogChoice::kPrintLog) PrintLog(poll);
    if (*choice == LogChoice::kExportAdif) ExportLogToAdifFile(poll);
    if (*choice == LogChoice::kImportAdif) ImportAdifFileIntoLog(poll);
    return;
  }
}

void LogContact(CallBookPoll& poll, std::string_view call_sign) {
  Session& session = poll.session();
  Console& console = session.console();
  console.Locate(22, 15);
  const std::string station_info =
      InputLine(console, "Station Info ? > ", {kStationInfoLength, true}, KeyWaitOf(poll));
  const std::vector<std::string> record = ContactRecord(session, call_sign, station_info);
  console.CloseFile(kLogChannel);
  // A line cut short by a crash gets its line end first, so this record stands on a line of its
  // own and the earlier ones read as they did.
  const std::optional<char> last = console.FileLastByte(kLogFileName);
  console.OpenFile(kLogChannel, kLogFileName, FileMode::kAppend);
  if (last && *last != '\n') console.WriteText(kLogChannel, "", true);
  console.WriteText(kLogChannel, FormatRecord(record), true);
  // On the disk before the operator is told so: a full disk or a failing write is reported
  // instead of "Done", and a half line is never left for the next record to run into.
  console.FlushFile(kLogChannel);
  ShowLogDone(console);
  console.CloseFile(kLogChannel);
}

void ShowLogDone(Console& console) {
  console.WriteAt(25, 34, "*** Done ***");
  console.Pause(kDonePause);
}

void PrintLog(CallBookPoll& poll) {
  Console& console = poll.session().console();
  int graph_column = 0;
  ClearLowerArea(console, graph_column);
  WritePrintScreen(console);
  console.Locate(17, 13);
  const std::string filter =
      InputLine(console, "Enter Date You Wish to Print ( Enter as MM-DD-YR )",
                {kDateFilterLength, false}, KeyWaitOf(poll));
  PrintMatchingRecords(console, filter);
  console.WriteAt(25, 27, "Press Any Key To Continue");
  poll.WaitForKey();
}

}  // namespace pelmo
