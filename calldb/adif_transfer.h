#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "calldb/adif_file.h"
#include "device/console.h"

namespace pelmo {

// The contact log written as an ADIF text: the text and how many contacts it holds, or why the
// log cannot be written so ("CALSIGN.db line 3: the time '9:15' is not HH:MM:SS"). Blank lines
// of the log are no contacts; any other line must be a record of six fields that ADIF can take.
struct AdifExport {
  std::string text;
  size_t contacts = 0;
  std::optional<std::string> fault;
};
AdifExport AdifOfLogText(std::string_view log_text);

// The log's text with `contacts` appended, one record a line ended by CR LF; a last line cut
// short by a crash gets its line end first, as the logging does.
std::string LogTextWithContacts(std::string_view log_text, std::span<const LoggedContact> contacts);

// The station directory's log (CALSIGN.db) as an ADIF text, as AdifOfLogText says; no log is a
// log without contacts.
AdifExport ExportLogAsAdif(Console& console);

// What an import did: how many contacts were added and, by field name, in how many records a
// field held what the log cannot keep; or why none was ("line 12: the record has no CALL", the
// line of the ADIF text).
struct AdifImport {
  size_t contacts = 0;
  std::map<std::string, size_t, std::less<>> not_kept;
  std::optional<std::string> fault;
};

// The one line that tells what an import did, the file shown as `shown_name`: "imported 3
// contacts from QSOS.ADI" and, when fields were not kept, "; not kept: NAME (3), RST_SENT (2)".
std::string ImportSummary(const AdifImport& imported, std::string_view shown_name);

// Appends the contacts of an ADIF text to the station directory's log, creating it when there
// is none, only when the whole text was read without a fault. The log is written anew beside the
// old one and takes its place only once it is whole on the disk, so a failure while it is written
// (a full disk, a power cut) leaves the old log as it was. Failures of the file system are thrown
// as DeviceError.
AdifImport ImportAdifIntoLog(Console& console, std::string_view adif_text);

// A text of a station file whole, line ends and all, read on `channel`; empty when there is no
// such file.
std::string StationFileText(Console& console, int channel, std::string_view name);

}  // namespace pelmo
