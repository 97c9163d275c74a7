#pragma once

#include <vector>

#include "common/session.h"
#include "link/command_set.h"
#include "memory/memory_record.h"

namespace pelmo {

// The commands that set up a VFO from a channel record (frequency, mode, filter, clarifier
// switches, repeater shift and, for the main VFO, the clarifier offset), split where the main
// form pauses: the radio takes the first clarifier clear before the rest of the clarifier
// commands. The sub form has no pause (all of it is in `before_pause`) and sends no offset, so
// the sub VFO's offset stays cleared.
struct VfoLoadFrames {
  std::vector<Frame> before_pause;
  std::vector<Frame> after_pause;
};
VfoLoadFrames LoadRecordFrames(const MemoryChannelRecord& record, Vfo vfo);

// Sends LoadRecordFrames for the record with the main form's pause in between; reads nothing.
void LoadRecordIntoVfo(Session& session, const MemoryChannelRecord& record, Vfo vfo);

}  // namespace pelmo
