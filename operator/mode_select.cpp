#include "operator/mode_select.h"

namespace pelmo {

// Not built yet: the key returns at once and the main loop carries on after it.
void ModeSelect(Session&) {}

}  // namespace pelmo
