#include "operator/frequency_entry.h"

namespace pelmo {

// Not built yet: the key returns at once and the main loop carries on after it.
void FrequencyEntry(Session&) {}

}  // namespace pelmo
