#include "common/key_wait.h"

#include <string>

#include "link/poll_step.h"

namespace pelmo {

char PollForKey(Session& session, PollState& poll, double meter_reset_limit,
                const std::function<void()>& each_pass) {
  for (;;) {
    PollStep(session.station, poll, session.settings.sound_mode, meter_reset_limit);
    if (each_pass) each_pass();
    const std::string key = session.console().PollKey();
    if (key.size() == 1) return key[0];
  }
}

char WaitForCharKey(Console& console) {
  for (;;) {
    const std::string key = console.PollKey();
    if (key.size() == 1) return key[0];
  }
}

}  // namespace pelmo
