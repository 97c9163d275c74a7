#include "calldb/call_book.h"

namespace pelmo {

// Not built yet: the key returns at once and the main loop carries on after it.
void CallBook(Session&) {}

}  // namespace pelmo
