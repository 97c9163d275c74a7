#include "link/poll_step.h"

namespace pelmo {

void PollStep(Station& station, PollState& poll, int sound_mode, double meter_reset_limit) {
  // Texts written "at the cursor" after a poll go where they would have gone without it.
  const ScreenModel::CursorState before = station.console.screen().SaveCursor();
  MeterRead(station, poll.tx_state, sound_mode, poll.meter, meter_reset_limit);
  StatusUpdate(station, poll.tx_state, poll.flag_poll_count, poll.channel_poll_count,
               poll.freq_text, poll.mode_text);
  // Only the position comes back: the colours stay at values on blue (15 on 1), which the
  // screens written after a poll rely on.
  ScreenModel::CursorState after = station.console.screen().SaveCursor();
  after.row = before.row;
  after.col = before.col;
  station.console.screen().RestoreCursor(after);
}

}  // namespace pelmo
