#pragma once

#include <string_view>

#include "calldb/call_book_poll.h"

namespace pelmo {

// The contact log of the station directory: one record a contact (call sign, frequency, mode,
// time, date, station information). Created by the first append.
inline constexpr std::string_view kLogFileName = "CALSIGN.db";

// The log options after a look-up ("L"): log the call, print the log, or back to the call book's
// start; A and I (not shown) export the log as an ADIF file and import one into it. Every way
// returns to the call book, which then starts again.
void LogOptions(CallBookPoll& poll, std::string_view call_sign);
// Asks for the station information and appends one record for the call sign with the radio's
// frequency and mode as the polling last read them.
void LogContact(CallBookPoll& poll, std::string_view call_sign);
// Asks for a date filter (MM-DD-YR, ** for any part) and prints the matching records on "lpt1".
void PrintLog(CallBookPoll& poll);

// "*** Done ***" on the bottom row for a short pause: the log's work is on the disk.
void ShowLogDone(Console& console);

// A line of the log with nothing but blanks on it (a hand-edited log may hold one) is no contact:
// it is neither printed nor exported.
bool IsBlankLogLine(std::string_view line);

// A part of the date filter that takes every value of its part.
inline constexpr std::string_view kAnyPart = "**";

// Whether a record dated `date` (MM-DD-YYYY) is printed for the filter MM-DD-YR. Month
// (characters 1 and 2), day (4 and 5) and year (the last two) are compared by their numeric
// values, a filter part "**" matching every value. Parts are taken where they stand, so a
// filter typed without its dashes or with one-digit parts compares the wrong characters.
bool LogDateMatches(std::string_view filter, std::string_view date);

// The numeric value of a text as the PC's BASIC reads one: leading blanks skipped, an optional
// sign and the digits after it; a text without digits (such as "**") is 0.
int NumericValue(std::string_view text);

}  // namespace pelmo
