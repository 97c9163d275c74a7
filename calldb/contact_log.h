#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// Whether a record's date (MM-DD-YYYY) passes the filter (MM-DD-YR): month, day and the year's
// last two digits compared as the numbers they begin with, "**" matching every value.
bool DateMatches(std::string_view filter, std::string_view record_date);
// The three printed lines of a record: the contact, the station information and a dash.
std::vector<std::string> PrintedLines(const std::vector<std::string>& record);

}  // namespace pelmo
