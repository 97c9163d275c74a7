#pragma once

#include "common/session.h"

namespace pelmo {

// The B key: the bandpass filter of the main or the sub VFO. Polls on a state of its own.
void BandpassFilter(Session& session);

}  // namespace pelmo
