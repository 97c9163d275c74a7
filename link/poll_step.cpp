#include "link/poll_step.h"

#include "link/meter_read.h"
#include "link/status_update.h"

namespace pelmo {

void PollStep(Station& station, PollState& poll, SoundMode sound_mode, double meter_reset_limit) {
  // Texts written "at the cursor" after a poll go where they would have gone without it.
  const ScreenModel::CursorState before = station.console.screen().SaveCursor();
  MeterRead(station, poll, sound_mode, meter_reset_limit);
  StatusUpdate(station, poll);
  // Only the position comes back: the colours stay at values on blue (white on blue), which the
  // screens written after a poll rely on.
  ScreenModel::CursorState after = station.console.screen().SaveCursor();
  after.row = before.row;
  after.col = before.col;
  station.console.screen().RestoreCursor(after);
}

}  // namespace pelmo
