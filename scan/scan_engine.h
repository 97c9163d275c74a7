#pragma once

#include "scan/scan_state.h"

namespace pelmo {

// The running scan, entered from the scan menus once the range and options are set: a manual
// scan over `entry`'s range, or a file scan over the entries of `scan_file_name`.
ScanEnd StartManualScan(ScanState& scan);
ScanEnd StartFileScan(ScanState& scan);

// The pieces of a running scan and where each one hands over: the engine's loop runs them one
// after the other until the scan ends.
enum class ScanNext {
  kPassStart,   // tune to the start of the range and begin a graph
  kStep,        // the next step
  kKeyTest,     // Space opens the wait screen, ESC leaves
  kResume,      // where the pauses come back: ESC leaves, otherwise the next step
  kNextPass,    // a file scan's next pass or entry
  kSPause,      // a strong signal (or a single frequency)
  kWaitScreen,  // the operator's pause
  kBackToMenu,  // ESC in the S-pause or the wait screen, or a file with no entry
  kLeaveScan,   // ESC while stepping: out of the scan altogether
};

// A tone of the scan, which sounds only while the sound is on.
void ScanTone(ScanState& scan, int hz, double ticks = 1);

// One poll on the scan's own state, with the main loop's sound option and meter reset limit.
void ScanPoll(ScanState& scan);

// A range whose start and stop digits are the same.
bool SingleFrequency(const ScanState& scan);

}  // namespace pelmo
