#pragma once

#include <string_view>

#include "calldb/call_book_poll.h"

namespace pelmo {

// The contact log of the station directory: one record a contact (call sign, frequency, mode,
// time, date, station information). Created by the first append.
inline constexpr std::string_view kLogFileName = "CALSIGN.db";

// The log options after a look-up ("L"): log the call, print the log, or back to the call book's
// start. Every way returns to the call book, which then starts again.
void LogOptions(CallBookPoll& poll, std::string_view call_sign);
// Asks for the station information and appends one record for the call sign with the radio's
// frequency and mode as the polling last read them.
void LogContact(CallBookPoll& poll, std::string_view call_sign);
// Asks for a date filter (MM-DD-YR, ** for any part) and prints the matching records on "lpt1".
void PrintLog(CallBookPoll& poll);

}  // namespace pelmo
