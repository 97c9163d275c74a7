#include "console/clarifier_menu.h"

namespace pelmo {

// Not built yet: the key returns at once and the main loop carries on after it.
void ClarifierMenu(Session&) {}

}  // namespace pelmo
