#pragma once

#include "common/session.h"
#include "device/key_press.h"
#include "link/poll_state.h"

namespace pelmo {

// The polling of the call book and its log screens. They are part of the main screen's meter
// watch: the meter state (its sum too, or the average goes wrong) and the main VFO's frequency
// and mode texts are the main loop's, kept current for the log; the transmit flag and the pass
// counters are the call book's own.
class CallBookPoll {
 public:
  explicit CallBookPoll(Session& session) : session_(session) {}

  // One PollStep as described above.
  void PollOnce();
  // PollOnce, then one look at the keyboard, until an ordinary key arrives; extended keys are
  // passed over.
  Key WaitForKey();

  Session& session() { return session_; }

 private:
  Session& session_;
  PollState own_;
};

}  // namespace pelmo
