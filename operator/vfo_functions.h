#pragma once

#include "operator/session.h"

namespace pelmo {

// The V key: the functions between the two VFOs and the memories. Polls on a state of its own.
void VfoFunctions(Session& session);

}  // namespace pelmo
