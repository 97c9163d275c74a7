#include "calldb/call_book.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calldb/call_book_poll.h"
#include "calldb/contact_log.h"
#include "common/record_syntax.h"
#include "common/title_box.h"
#include "device/ascii_text.h"
#include "device/console.h"
#include "device/key_press.h"
#include "device/number_text.h"
#include "operator/clear_lower_area.h"

namespace pelmo {

namespace {

constexpr std::string_view kTitleRow9 = "       SAM CALL BOOK    ";
constexpr std::string_view kTitleRow10 = "            AND         ";
constexpr std::string_view kTitleRow11 = "       LOG DATABASE     ";

// The installation's prefix file: prefix and location, one record a line, up to "EOF".
constexpr std::string_view kPrefixFileName = "calpre.pdb";
// The contact log, under the name it has always been read by; names match without regard to
// case, so this is the file the log is appended to.
constexpr std::string_view kLogReadName = "calsign.db";
// One file of the call book is open at a time, on this channel.
constexpr int kFileChannel = 1;

constexpr int kLastColumn = 80;
constexpr int kEntryRow = 13;
constexpr int kLocationRow = 15;
constexpr int kLocationCol = 30;
constexpr int kCountRow = 16;
constexpr int kMatchCountRow = 17;
constexpr int kLastLoggedRow = 19;
constexpr int kLowerRuleRow = 21;
constexpr int kHintRow = 23;

constexpr int kUnderscoreColour = 11;
constexpr int kDataColour = 10;
constexpr int kCountColour = 12;
constexpr int kHintColour = 14;
constexpr int kTextColour = 15;
constexpr int kBackground = 1;

// The call sign holds seven characters; an eighth is echoed but not kept.
constexpr size_t kCallSignLength = 7;
// The prefix passes take the first one, two, three and four characters of the call sign.
constexpr size_t kLongestPrefix = 4;
// The station information shows its first 63 characters, in a field of 65.
constexpr size_t kStationInfoShown = 63;
constexpr size_t kStationInfoField = 65;

// What each key does at one entry position. ESC leaves at every position; keys that are neither
// letters nor digits beep.
enum class OnCharacter { kStoreAndMoveOn, kEchoAndLookUp };
enum class OnEnter { kPrintLog, kMoveOn, kLookUp };
enum class OnBackspace { kLeave, kBack };

struct EntryPosition {
  int column;  // where the position's character shows on row 13
  OnCharacter character;
  OnEnter enter;  // kMoveOn and kLookUp empty this position and the later ones first
  OnBackspace backspace;
};

// Enter with nothing typed prints the log; Enter at the second position only moves on, so a
// second Enter looks up a call sign of one character.
constexpr std::array<EntryPosition, kCallSignLength + 1> kEntryPositions = {{
    {43, OnCharacter::kStoreAndMoveOn, OnEnter::kPrintLog, OnBackspace::kLeave},
    {44, OnCharacter::kStoreAndMoveOn, OnEnter::kMoveOn, OnBackspace::kBack},
    {45, OnCharacter::kStoreAndMoveOn, OnEnter::kLookUp, OnBackspace::kBack},
    {46, OnCharacter::kStoreAndMoveOn, OnEnter::kLookUp, OnBackspace::kBack},
    {47, OnCharacter::kStoreAndMoveOn, OnEnter::kLookUp, OnBackspace::kBack},
    {48, OnCharacter::kStoreAndMoveOn, OnEnter::kLookUp, OnBackspace::kBack},
    {49, OnCharacter::kStoreAndMoveOn, OnEnter::kLookUp, OnBackspace::kBack},
    {50, OnCharacter::kEchoAndLookUp, OnEnter::kLookUp, OnBackspace::kBack},
}};

// One character a position, '\0' where a position is empty.
using CallSignFields = std::array<char, kCallSignLength>;

enum class EntryEnd { kLookUp, kPrintLog, kLeave };
struct Entry {
  EntryEnd end;
  std::string call_sign;
};

using Fields = std::vector<std::string>;

bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A field a hand-edited file does not have reads as empty.
std::string_view FieldOf(const Fields& fields, size_t index) {
  return index < fields.size() ? std::string_view(fields[index]) : std::string_view();
}

// The first `count` characters, or all of a shorter text.
std::string_view FirstChars(std::string_view text, size_t count) { return text.substr(0, count); }

std::string Joined(const CallSignFields& fields) {
  std::string call_sign;
  for (const char c : fields) {
    if (c != '\0') call_sign += c;
  }
  return call_sign;
}

void EmptyFrom(CallSignFields& fields, size_t position) {
  std::fill(fields.begin() + static_cast<std::ptrdiff_t>(std::min(position, fields.size())),
            fields.end(), '\0');
}

bool SamInstalled(const Session& session) {
  const std::string& sam = session.settings.config.sam;
  return sam == "Y" || sam == "y";
}

void WriteUnderscoreRule(Console& console, int row, bool newline) {
  console.SetColor(kUnderscoreColour, kBackground);
  console.Locate(row, 1);
  console.PutText(std::string(kLastColumn, '_'), newline);
  console.SetColor(kTextColour, kBackground);
}

void WriteInColour(Console& console, int colour, std::string_view text, bool newline = false) {
  console.SetColor(colour, kBackground);
  console.PutText(text, newline);
}

// The columns left on the cursor's row, so that a long field from a file never wraps onto the
// rows below (or, from far enough down, scrolls the screen).
size_t ColumnsLeft(const Console& console) {
  return static_cast<size_t>(std::max(0, kLastColumn + 1 - console.screen().cursor_col()));
}

// Calls `take` with the fields of each record of the file in turn until it returns false or the
// file ends, and closes the file. A file that is not there reads as an empty one: an
// installation without a prefix file, or a station that has not logged a contact yet.
void ForEachRecord(Console& console, std::string_view name,
                   const std::function<bool(const Fields&)>& take) {
  if (!console.FileSize(name)) return;
  console.OpenFile(kFileChannel, name, FileMode::kInput);
  while (!console.AtEndOfFile(kFileChannel)) {
    const std::string line = console.ReadLine(kFileChannel);
    if (line.empty()) continue;  // a blank line is no record
    if (!take(ParseRecord(line))) break;
  }
  console.CloseFile(kFileChannel);
}

void ShowStart(Console& console, int& graph_column) {
  ClearLowerArea(console, graph_column);
  console.Locate(kEntryRow, 1);
  console.PutText("Call Look-Up & Log Database:  Call Sign > ", true);
  console.Locate(18, 18);
  console.PutText("ESC = EXIT  OR  <CR> = Go To Print Options", true);
}

void EchoAt(Console& console, int column, char c) {
  console.WriteAt(kEntryRow, column, std::string(1, c));
}

// The call-sign entry, position by position as kEntryPositions says.
Entry EnterCallSign(CallBookPoll& poll) {
  Console& console = poll.session().console();
  CallSignFields fields{};
  size_t at = 0;
  for (;;) {
    const EntryPosition& position = kEntryPositions[at];
    const Key key = poll.WaitForKey();
    if (key == kEsc) return {EntryEnd::kLeave, {}};
    if (key == kEnter) {
      if (position.enter == OnEnter::kPrintLog) return {EntryEnd::kPrintLog, {}};
      EmptyFrom(fields, at);
      if (position.enter == OnEnter::kLookUp) return {EntryEnd::kLookUp, Joined(fields)};
      ++at;
      continue;
    }
    if (key == kBackspace) {
      if (position.backspace == OnBackspace::kLeave) return {EntryEnd::kLeave, {}};
      --at;
      EchoAt(console, kEntryPositions[at].column, ' ');
      fields[at] = '\0';
      continue;
    }
    if (IsLetterOrDigit(key.ch())) {
      EchoAt(console, position.column, UpperAscii(key.ch()));
      if (position.character == OnCharacter::kEchoAndLookUp) {
        return {EntryEnd::kLookUp, Joined(fields)};
      }
      fields[at] = UpperAscii(key.ch());
      ++at;
      continue;
    }
    console.Beep();
  }
}

// Written over the place of the one before; the rest of the row is blanked, so a shorter
// location found by a longer prefix leaves nothing of the earlier one behind.
void WriteLocation(Console& console, const std::string& call_sign, std::string_view location) {
  console.WriteAt(kLocationRow, kLocationCol, call_sign + " Located: ");
  WriteInColour(console, kDataColour, FirstChars(location, ColumnsLeft(console)));
  console.SetColor(kTextColour, kBackground);
  console.PutText(std::string(ColumnsLeft(console), ' '));
}

// One pass a prefix length, each over the whole file, so that the longest matching prefix is the
// one shown last.
void ShowLocation(Console& console, const std::string& call_sign) {
  for (size_t length = 1; length <= kLongestPrefix; ++length) {
    const std::string_view taken = FirstChars(call_sign, length);
    ForEachRecord(console, kPrefixFileName, [&](const Fields& record) {
      const std::string_view prefix = FieldOf(record, 0);
      if (prefix == "EOF") return false;
      if (prefix == taken) WriteLocation(console, call_sign, FieldOf(record, 1));
      return true;
    });
  }
}

// Row 19 and 20: the contact's call, frequency, mode, time and date, then its station
// information. The fields are cut to the widths the log writes them in, so a hand-edited record
// stays on its two rows.
void WriteLastLogged(Console& console, const Fields& record) {
  struct Part {
    std::string_view label;
    size_t field;
    size_t width;
  };
  constexpr std::array<Part, 5> kParts = {{
      {"Last Logged ", 0, kCallSignLength},
      {" on ", 1, 9},
      {" MHz ", 2, 5},
      {" at ", 3, 8},
      {" on ", 4, 10},
  }};
  console.Locate(kLastLoggedRow, 3);
  for (const Part& part : kParts) {
    WriteInColour(console, kTextColour, part.label);
    const std::string_view value = FirstChars(FieldOf(record, part.field), part.width);
    WriteInColour(console, kDataColour, part.field == 0 ? UpperedAscii(value) : std::string(value));
  }
  console.PutText("      ", true);
  std::string info(FirstChars(FieldOf(record, 5), kStationInfoShown));
  info.resize(kStationInfoField, ' ');
  WriteInColour(console, kTextColour, std::string(14, ' ') + info);
}

void WriteMatchCount(Console& console, int matches) {
  console.Locate(kMatchCountRow, 30);
  WriteInColour(console, kTextColour, "Logged  ");
  WriteInColour(console, kCountColour, NumberText(matches) + "  ");
  WriteInColour(console, kTextColour, "Times", true);
}

// Counts the log's records and shows the last contact logged with the call sign; each match
// writes over the one before.
void ScanLog(Console& console, const std::string& call_sign) {
  console.SetColor(kHintColour, kBackground);
  console.WriteAt(kHintRow, 7, "Press L to Log, ESC When Done or Any Other Key to Look-Up Again");
  console.SetColor(kTextColour, kBackground);
  int records = 0;
  int matches = 0;
  ForEachRecord(console, kLogReadName, [&](const Fields& record) {
    ++records;
    // The count has always been shown one short.
    console.WriteAt(kCountRow, 30,
                    "Of " + NumberText(records - 1) + " Calls in the DataBase" + "    ");
    if (UpperedAscii(FieldOf(record, 0)) == call_sign) {
      ++matches;
      WriteLastLogged(console, record);
      WriteMatchCount(console, matches);
    }
    return true;
  });
  if (matches == 0) {
    console.SetColor(kCountColour, kBackground);
    console.WriteAt(kMatchCountRow, 30, call_sign + " Not Logged");
    console.SetColor(kTextColour, kBackground);
  }
}

void LookUp(Session& session, int& graph_column, const std::string& call_sign) {
  Console& console = session.console();
  ClearLowerArea(console, graph_column);
  WriteUnderscoreRule(console, kEntryRow, true);
  // The SAM database program writes its findings on the screen itself. The call sign holds
  // letters and digits only, so the line is one plain argument; a missing or failing program is
  // passed over.
  if (SamInstalled(session)) console.RunCommand("findcall " + call_sign);
  ShowLocation(console, call_sign);
  ScanLog(console, call_sign);
  WriteUnderscoreRule(console, kLowerRuleRow, false);
}

bool IsLogKey(Key key) { return key == 'L' || key == 'l'; }

}  // namespace

void CallBook(Session& session) {
  Console& console = session.console();
  CallBookPoll poll(session);
  int graph_column = 0;
  WriteTitleBox(console, kTitleRow9, kTitleRow10, kTitleRow11);
  for (;;) {
    ShowStart(console, graph_column);
    const Entry entry = EnterCallSign(poll);
    if (entry.end == EntryEnd::kLeave) break;
    if (entry.end == EntryEnd::kPrintLog) {
      PrintLog(poll);
      continue;
    }
    LookUp(session, graph_column, entry.call_sign);
    const Key key = poll.WaitForKey();
    if (key == kEsc) break;
    if (IsLogKey(key)) LogOptions(poll, entry.call_sign);
  }
  ClearLowerArea(console, graph_column);
}

}  // namespace pelmo
