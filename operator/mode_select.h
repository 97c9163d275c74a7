#pragma once

#include "operator/session.h"

namespace pelmo {

// The O key: the mode of the main or the sub VFO; with the session's mode_select_flag at 1, the
// scan's form of it. Polls on a state of its own.
void ModeSelect(Session& session);

}  // namespace pelmo
