#pragma once

#include "operator/session.h"

namespace pelmo {

// The F key: a frequency typed for the main or the sub VFO, sent when complete. Polls on a
// state of its own with the main loop's meter reset limit.
void FrequencyEntry(Session& session);

}  // namespace pelmo
