#pragma once

#include "common/session.h"

namespace pelmo {

// How the mode selection ended: a mode (or FM and a repeater shift) went to the radio, or the
// operator left with ESC and nothing was sent. The main loop carries on the same either way; the
// scan tests it, since ESC at "Enter SCAN MODE or ESC to Quit" takes the operator back to the
// scan menu instead of on to the scan's next question.
enum class ModeSelectEnd { kSent, kLeft };

// The main loop's form asks for the VFO first; the scan's asks no question and sets the main VFO.
enum class ModeSelectForm { kAskVfo, kScan };

// The O key: the mode of the main or the sub VFO, or in the scan's form of the main VFO. The
// caller clears the lower area before and after. Polls on a state of its own.
ModeSelectEnd ModeSelect(Session& session, ModeSelectForm form);

}  // namespace pelmo
