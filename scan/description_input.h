#pragma once

#include <string>

#include "link/poll_state.h"
#include "operator/session.h"

namespace pelmo {

// The line input of a scan entry's description at row 17, column 28: the prompt
// "Description ? ", then the operator's typing echoed behind it until Enter. Backspace takes the
// last character back; a double quote is refused with a beep (a quoted field cannot hold one),
// commas are taken; at most kMostDescriptionCharacters, the rest of the row. Polls on the
// scan's own state like every key wait of the scan. Returns the text without leading and
// trailing blanks.
std::string ReadDescription(Session& session, PollState& poll);

}  // namespace pelmo
