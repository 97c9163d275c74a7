#pragma once

#include "common/session.h"

namespace pelmo {

// The = key: the call-sign look-up and the contact log. Polls on the main loop's meter state
// (its sum too, or the average goes wrong) with a transmit flag and pass counters of its own, and
// keeps the main loop's frequency and mode texts for the log.
void CallBook(Session& session);

}  // namespace pelmo
