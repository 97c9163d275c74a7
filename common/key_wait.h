#pragma once

#include <functional>

#include "common/session.h"
#include "device/console.h"
#include "device/key_press.h"
#include "link/poll_state.h"

namespace pelmo {

// The key wait of every polling loop: one PollStep on `poll` (the main loop's own or the
// function's private one), then `each_pass` (what else the loop shows on a pass), then one look at
// the keyboard, again and again until an ordinary key arrives. Extended keys (function and
// cursor keys) are passed over. Returns the key.
Key PollForKey(Session& session, PollState& poll, double meter_reset_limit,
               const std::function<void()>& each_pass = {});

// A key wait that does not poll the radio (the title screen, the quit question): reads until an
// ordinary key arrives, extended keys passed over. Step keys stay live where they are enabled.
Key WaitForCharKey(Console& console);

}  // namespace pelmo
