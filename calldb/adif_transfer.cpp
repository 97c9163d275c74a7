/*
 * Carries contacts between the station's log and ADIF text, in both directions. An export reads
 * the log whole and turns it into ADIF line by line; an import parses the ADIF text first, then
 * builds the complete new log in memory and puts it in the old one's place. Either way the first
 * fault ends the work with a message that names the line, and nothing of a partial result is
 * handed on.
 */
#include "calldb/adif_transfer.h"

#include <vector>

#include "calldb/contact_log.h"
#include "common/record_syntax.h"
#include "common/replacing_file.h"

namespace pelmo {

namespace {

// The log's channel, and the channel of the log written anew; no other file is open meanwhile.
constexpr int kLogChannel = 1;
constexpr int kNewLogChannel = 2;

constexpr std::string_view kLineEnd = "\r\n";

std::string LogLineFault(size_t line_number, std::string_view reason) {
  return std::string(kLogFileName) + " line " + std::to_string(line_number) + ": " +
         std::string(reason);
}

}  // namespace

AdifExport AdifOfLogText(std::string_view log_text) {
  AdifExport out;
  out.text = AdifHeaderText();
  const std::vector<std::string_view> lines = FileLines(log_text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (IsBlankLogLine(lines[i])) continue;
    const std::vector<std::string> fields = ParseRecord(lines[i]);
    if (fields.size() != kLoggedFieldCount) {
      // The text gathered so far is dropped with the fault. Blank lines count in the number, so it
      // is the line as an editor shows it.
      return {"", 0,
              LogLineFault(i + 1, std::to_string(fields.size()) + " fields where a contact has " +
                                      std::to_string(kLoggedFieldCount))};
    }
    const LoggedContact contact = ContactOfFields(fields);
    if (const std::optional<std::string> fault = AdifFaultOf(contact)) {
      return {"", 0, LogLineFault(i + 1, *fault)};
    }
    out.text += AdifRecordText(contact);
    ++out.contacts;
  }
  return out;
}

std::string LogTextWithContacts(std::string_view log_text,
                                std::span<const LoggedContact> contacts) {
  std::string text(log_text);
  // An empty log gets no line end, which would leave a blank first line; a log that ends in a bare
  // LF counts as ended.
  if (!text.empty() && text.back() != '\n') text += kLineEnd;
  for (const LoggedContact& contact : contacts) {
    text += FormatRecord(FieldsOfContact(contact));
    text += kLineEnd;
  }
  return text;
}

std::string StationFileText(Console& console, int channel, std::string_view name) {
  if (!console.FileSize(name)) return {};
  console.CloseFile(channel);
  console.OpenFile(channel, name, FileMode::kInput);
  std::string text = console.ReadRest(channel);
  // Frees the channel for the next user: the import screen reads the ADIF file on channel 2, which
  // ImportAdifIntoLog then takes for the new log.
  console.CloseFile(channel);
  return text;
}

AdifExport ExportLogAsAdif(Console& console) {
  return AdifOfLogText(StationFileText(console, kLogChannel, kLogFileName));
}

AdifImport ImportAdifIntoLog(Console& console, std::string_view adif_text) {
  const AdifRead read = ReadAdif(adif_text);
  if (read.fault) {
    return {0, {}, "line " + std::to_string(read.fault->line) + ": " + read.fault->reason};
  }
  // Without contacts the log is neither created nor rewritten, and the summary reads "imported 0
  // contacts".
  if (read.contacts.empty()) return {};
  // Read to the end and closed before the replacement starts, so the old log is not open when
  // Commit puts the new one in its place.
  const std::string old_log = StationFileText(console, kLogChannel, kLogFileName);
  ReplacingFile new_log(console, kNewLogChannel, std::string(kLogFileName));
  new_log.Write(LogTextWithContacts(old_log, read.contacts), false);
  new_log.Commit();
  return {read.contacts.size(), read.not_kept, std::nullopt};
}

std::string ImportSummary(const AdifImport& imported, std::string_view shown_name) {
  std::string line = "imported " + std::to_string(imported.contacts) +
                     (imported.contacts == 1 ? " contact" : " contacts") + " from ";
  line += shown_name;
  // The first field name gets the heading and later ones a comma; when all was kept the loop does
  // not run and neither appears.
  const char* separator = "; not kept: ";
  for (const auto& [name, records] : imported.not_kept) {
    line += separator;
    line += name + " (" + std::to_string(records) + ")";
    separator = ", ";
  }
  return line;
}

}  // namespace pelmo
