#include "operator/bandpass_filter.h"

namespace pelmo {

// Not built yet: the key returns at once and the main loop carries on after it.
void BandpassFilter(Session&) {}

}  // namespace pelmo
