#pragma once

#include "common/session.h"

namespace pelmo {

// The C key: the clarifier and repeater menu. Polls with the main loop's own poll state, like
// the main loop itself.
void ClarifierMenu(Session& session);

}  // namespace pelmo
