#include "calldb/contact_log.h"

#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "calldb/record_syntax.h"
#include "device/clock.h"
#include "operator/clear_lower_area.h"
#include "operator/key_codes.h"
#include "operator/line_input.h"

namespace pelmo {

namespace {

// The log is read under this name; names match without regard to case, so it is the same file.
constexpr std::string_view kLogReadName = "calsign.db";
constexpr std::string_view kPrinter = "lpt1";
// Channels of their own: the call book has closed its files before it comes here.
constexpr int kLogChannel = 2;
constexpr int kPrinterChannel = 3;

// The station information is at most what the call book shows of it; the filter is MM-DD-YR.
constexpr LineInputRules kStationInfoRules{63, true};
constexpr LineInputRules kDateFilterRules{8, true};

// Lets the operator see "*** Done ***" before the call book comes back.
constexpr long kDonePasses = 2000;

// The fields of a log record, in file order.
enum LogField { kCall = 0, kFrequency, kMode, kTime, kDate, kStationInfo, kLogFields };

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A part of a text that reaches beyond its end is what there is of it, possibly nothing.
std::string Part(std::string_view text, size_t pos, size_t count) {
  if (pos >= text.size()) return {};
  return std::string(text.substr(pos, count));
}
std::string LastTwo(std::string_view text) {
  return std::string(text.size() < 2 ? text : text.substr(text.size() - 2));
}

// The number a text begins with, as the PC's BASIC reads it for a comparison: leading blanks
// skipped, an optional sign and the digits after it; no digits give 0 (so "**" is 0).
long LeadingInteger(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// Month, day and year of a date text (the filter MM-DD-YR or a record's MM-DD-YYYY): characters
// 1 and 2, 4 and 5, and the last two.
std::array<std::string, 3> DateParts(std::string_view date) {
  return {Part(date, 0, 2), Part(date, 3, 2), LastTwo(date)};
}

}  // namespace

bool DateMatches(std::string_view filter, std::string_view record_date) {
  const std::array<std::string, 3> wanted = DateParts(filter);
  std::array<std::string, 3> have = DateParts(record_date);
  for (size_t i = 0; i < wanted.size(); ++i) {
    // "**" stands for every value of its part.
    if (wanted[i] == "**") have[i] = "**";
    if (LeadingInteger(wanted[i]) != LeadingInteger(have[i])) return false;
  }
  return true;
}

std::vector<std::string> PrintedLines(const std::vector<std::string>& record) {
  auto field = [&record](size_t i) { return i < record.size() ? record[i] : std::string(); };
  return {
      "    " + field(kCall) + "    " + field(kFrequency) + " MHz    " + field(kMode) + "   at  " +
          field(kTime) + "   on  " + field(kDate) + "        ",
      "    Station Info: " + field(kStationInfo),
      " - ",
  };
}

void LogOptions(CallBookPoll& poll, std::string_view call_sign) {
  Console& console = poll.session().console();
  for (;;) {
    console.WriteAt(25, 15, "ESC - Return to Call Look-up");
    console.WriteAt(23, 4,
                    "            F  - Log Call to File with Current Info From Radio          ");
    console.WriteAt(24, 16, "P  - Print Call Log File Options");
    const char key = poll.WaitForKey();
    // One more look at the radio before the choice is acted on.
    poll.PollOnce();
    if (key == kEsc) return;
    if (key == 'F' || key == 'f') {
      LogContact(poll, call_sign);
      return;
    }
    if (key == 'P' || key == 'p') {
      PrintLog(poll);
      return;
    }
    console.Beep();
  }
}

void LogContact(CallBookPoll& poll, std::string_view call_sign) {
  Session& session = poll.session();
  Console& console = session.console();
  console.Locate(22, 15);
  const std::string station_info = LineInput(
      console, [&poll] { return poll.WaitForKey(); }, "Station Info ? > ", kStationInfoRules);
  // Time and date from one reading of the clock, so a contact logged at midnight gets the date
  // of its time.
  const LocalTime now = console.Now();
  const std::vector<std::string> record = {
      UpperCase(call_sign),   session.poll.freq_text, session.poll.mode_text,
      Console::TimeText(now), Console::DateText(now), station_info,
  };
  // A line cut short by a crash gets its line end first, so this record stands on a line of its
  // own and the earlier ones stay as they are.
  const std::optional<char> last = console.FileLastByte(kLogFileName);
  console.OpenFile(kLogChannel, kLogFileName, FileMode::kAppend);
  if (last && *last != '\n') console.WriteText(kLogChannel, "", true);
  console.WriteText(kLogChannel, FormatRecord(record), true);
  // On the disk before the operator is told it is done.
  console.FlushFile(kLogChannel);
  console.WriteAt(25, 34, "*** Done ***");
  console.Pause(kDonePasses);
  console.CloseFile(kLogChannel);
}

void PrintLog(CallBookPoll& poll) {
  Console& console = poll.session().console();
  int graph_column = 0;
  ClearLowerArea(console, graph_column);
  console.Locate(13, 31);
  console.PutText("Date Log File Print", true);
  console.Locate(20, 26);
  console.PutText("* You Must Use The Dash - *", true);
  console.WriteAt(19, 14, " Use ** for a Wildcard for either MM , DD or YR ");
  console.Locate(17, 13);
  const std::string filter = LineInput(
      console, [&poll] { return poll.WaitForKey(); },
      "Enter Date You Wish to Print ( Enter as MM-DD-YR )", kDateFilterRules);

  // A log not written yet is an empty one: the heading is printed alone.
  const bool have_log = console.FileSize(kLogReadName).has_value();
  if (have_log) console.OpenFile(kLogChannel, kLogReadName, FileMode::kInput);
  console.OpenFile(kPrinterChannel, kPrinter, FileMode::kOutput);
  console.WriteText(kPrinterChannel, "     Log File Print " + filter, true);
  while (have_log && !console.AtEndOfFile(kLogChannel)) {
    const std::string line = console.ReadLine(kLogChannel);
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    const std::vector<std::string> record = ParseRecord(line);
    const std::string date = kDate < record.size() ? record[kDate] : std::string();
    if (!DateMatches(filter, date)) continue;
    for (const std::string& printed : PrintedLines(record)) {
      console.WriteText(kPrinterChannel, printed, true);
    }
  }
  if (have_log) console.CloseFile(kLogChannel);
  // The job goes to the printer here; a printer that cannot take it fails now.
  console.CloseFile(kPrinterChannel);

  console.WriteAt(25, 27, "Press Any Key To Continue");
  poll.WaitForKey();
}

}  // namespace pelmo
