#include "calldb/contact_log.h"

namespace pelmo {

// Not built yet: each returns at once, back to the call book's start.
void LogOptions(CallBookPoll&, std::string_view) {}
void LogContact(CallBookPoll&, std::string_view) {}
void PrintLog(CallBookPoll&) {}

}  // namespace pelmo
