#pragma once

#include "common/session.h"

namespace pelmo {

// The V key: dual receive, split, swapping the VFOs and copying A to B, one key each, as many
// as the operator likes until ESC. Polls on a state of its own.
void VfoFunctions(Session& session);

}  // namespace pelmo
