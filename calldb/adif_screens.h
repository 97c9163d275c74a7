#pragma once

#include "calldb/call_book_poll.h"

namespace pelmo {

// The ADIF keys of the log options, which the options' lines do not show: each asks at row 22
// for a file name of the station directory (up to eight name characters, ".ADI" added), and
// ESC there goes back. Success says "*** Done ***" as the logging does, an import with the line
// of what it added and could not keep above it, as the command line's import prints it; a fault
// (a log line or an ADIF record that cannot be taken, a file that is not there) is shown on row
// 24 until a key.
// Failures of the file system go to the error handler.

// Writes the whole log as the ADIF file, in place of an older file of that name.
void ExportLogToAdifFile(CallBookPoll& poll);
// Appends the contacts of the ADIF file to the log, all of them or, on a fault, none.
void ImportAdifFileIntoLog(CallBookPoll& poll);

}  // namespace pelmo
