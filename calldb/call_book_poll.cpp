/*
 * Lends the main loop's meter state and radio texts to a private poll state for one step, then
 * hands the results back, so the main loop carries on from them.
 */
#include "calldb/call_book_poll.h"

#include <optional>

#include "link/poll_step.h"

namespace pelmo {

void CallBookPoll::PollOnce() {
  PollState& main = session_.poll;
  own_.meter = main.meter;
  own_.freq_text = main.freq_text;
  own_.mode_text = main.mode_text;
  PollStep(session_.station, own_, session_.settings.sound_mode,
           session_.settings.meter_reset_limit);
  main.meter = own_.meter;
  main.freq_text = own_.freq_text;
  main.mode_text = own_.mode_text;
}

Key CallBookPoll::WaitForKey() {
  for (;;) {
    PollOnce();
    const std::optional<Key> key = session_.console().PollKey();
    if (key && !key->extended()) return *key;
  }
}

}  // namespace pelmo
