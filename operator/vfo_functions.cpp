#include "operator/vfo_functions.h"

namespace pelmo {

// Not built yet: the key returns at once and the main loop carries on after it.
void VfoFunctions(Session&) {}

}  // namespace pelmo
