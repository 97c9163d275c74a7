/*
 * Waits for an ordinary key, either polling the radio before each look at the keyboard or only
 * reading keys.
 */
#include "common/key_wait.h"

#include <optional>

#include "link/poll_step.h"

namespace pelmo {

Key PollForKey(Session& session, PollState& poll, double meter_reset_limit,
               const std::function<void()>& each_pass) {
  for (;;) {
    PollStep(session.station, poll, session.settings.sound_mode, meter_reset_limit);
    // The default is an empty function, and calling that would throw.
    if (each_pass) each_pass();
    const std::optional<Key> key = session.console().PollKey();
    if (key && !key->extended()) return *key;
  }
}

Key WaitForCharKey(Console& console) {
  for (;;) {
    const std::optional<Key> key = console.PollKey();
    if (key && !key->extended()) return *key;
  }
}

}  // namespace pelmo
