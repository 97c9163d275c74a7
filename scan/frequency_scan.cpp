#include "scan/frequency_scan.h"

namespace pelmo {

// Not built yet: the key returns at once and the main loop carries on after it.
void FrequencyScan(Session&) {}

}  // namespace pelmo
