#include "scan/scan_engine.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "device/key_press.h"
#include "link/command_set.h"
#include "link/poll_step.h"
#include "operator/clear_lower_area.h"
#include "operator/transmit_toggle.h"
#include "scan/scan_pauses.h"
#include "scan/scan_state.h"
#include "scan/scan_stepping.h"

namespace pelmo {

namespace {

// The tones of the end of a range and of a full graph.
constexpr int kRangeEndHz[] = {900, 500, 900};
constexpr int kGraphFullHz[] = {700, 1300, 700};

constexpr int kSingleFrequencyRow = 19;
constexpr int kSingleFrequencyCol = 31;

bool IsYes(const std::string& answer) { return answer == "Y" || answer == "y"; }

ScanRangeDigits RangeDigits(const ScanState& scan) {
  return {scan.entry.start_digits, scan.entry.stop_digits, scan.entry.step_digits};
}

void ClearGraph(ScanState& scan) { ClearLowerArea(scan.console(), scan.graph.scan_graph_x); }

// The scan never tunes a transmitting radio, whoever keyed it: transmit goes off first.
void ReceiveFirst(ScanState& scan) {
  UnkeyBeforeTuning(scan.session.station, scan.session.settings.sound_mode);
}

// Tunes to the start of the range and begins a graph; the start itself gets no bar.
ScanNext PassStart(ScanState& scan) {
  const CurrentDigits start = DigitValues(scan.entry.start_digits);
  // A start beyond the radio's range (a hand-edited file) is not sent; the first step then
  // finds the digits at the top and opens the wait screen.
  if (Frequency10Hz(start) <= kTopScanFrequency10Hz) {
    ReceiveFirst(scan);
    scan.session.link().Send(SetFrequency(Vfo::kMain, Frequency10Hz(start)));
  }
  scan.current_digits = start;
  StartGraph(scan.console(), scan.graph, scan.current_digits);
  return ScanNext::kStep;
}

// The step that filled the graph: no bar; the frequency goes down the right edge, then the
// operator's pause or a new graph from where the scan stands (not re-tuned to the start).
ScanNext GraphFull(ScanState& scan) {
  for (const int hz : kGraphFullHz) ScanTone(scan, hz);
  WriteDigitColumn(scan.console(), scan.current_digits, kFullDigitColumn);
  if (!scan.file_scan && IsYes(scan.wait_answer)) return ScanNext::kWaitScreen;
  ClearGraph(scan);
  StartGraph(scan.console(), scan.graph, scan.current_digits);
  return ScanNext::kStep;
}

// One key read where the scan goes on by itself: whether it is ESC. Any other key is dropped.
bool EscPressed(ScanState& scan) { return scan.console().PollKey() == kEsc; }

// The radio reports a frequency at or above the stop: a new pass, the file's next pass, or the
// wait screen.
ScanNext RangeEnd(ScanState& scan) {
  for (const int hz : kRangeEndHz) ScanTone(scan, hz);
  if (!scan.file_scan && !IsYes(scan.loop_answer)) return ScanNext::kWaitScreen;
  // A range that ends at its first step never comes to the key test, so ESC is looked for here
  // as well; otherwise such a scan could not be left at all.
  if (EscPressed(scan)) return ScanNext::kLeaveScan;
  if (scan.file_scan) return ScanNext::kNextPass;
  ClearGraph(scan);
  return ScanNext::kPassStart;
}

ScanNext PauseTest(ScanState& scan) {
  const bool single = SingleFrequency(scan);
  if (!scan.pause_enabled && !single) return ScanNext::kKeyTest;
  scan.pause_count = 0;
  if (single)
    scan.console().WriteAt(kSingleFrequencyRow, kSingleFrequencyCol, " Single Freq Entry");
  if (single || scan.poll.meter.meter_reading >= scan.pause_threshold - 1) return ScanNext::kSPause;
  return ScanNext::kKeyTest;
}

ScanNext Step(ScanState& scan) {
  Console& console = scan.console();
  RadioLink& link = scan.session.link();
  BlinkTopBox(console, scan.graph, BlinkRhythm::kStep);
  WriteScanStatus(console, RangeDigits(scan));
  // Every step locks the dial again, so a knob turned meanwhile cannot move the scan.
  link.Send(DialLock(Vfo::kMain, true));
  scan.current_digits = AddIncrement(scan.current_digits, scan.entry.step_digits);
  if (AtTopOfRange(scan.current_digits)) return ScanNext::kWaitScreen;
  ReceiveFirst(scan);
  link.Send(SetFrequency(Vfo::kMain, Frequency10Hz(scan.current_digits)));
  ScanPoll(scan);

  console.SetPoint(scan.graph.scan_graph_x, kScanGraphBaseY);
  scan.graph.scan_graph_x += 1;
  if (scan.graph.scan_graph_x == kScanGraphFullX) return GraphFull(scan);
  DrawBar(console, scan.poll.meter.meter_reading);
  DrawFrequencyMark(console, scan.graph, scan.poll.freq_text);

  // The end of the range is what the radio says it tuned to, not the scan's own digits.
  const int64_t stop_10hz = Frequency10Hz(DigitValues(scan.entry.stop_digits));
  if (ReportedFrequency10Hz(scan.poll.freq_text) >= stop_10hz) {
    if (!SingleFrequency(scan)) return RangeEnd(scan);
  } else {
    // Drawn again after every bar, so the bars never hide it.
    DrawThresholdLine(console, scan.graph, scan.pause_threshold);
  }
  return PauseTest(scan);
}

ScanNext KeyTest(ScanState& scan) {
  const std::optional<Key> key = scan.console().PollKey();
  if (key == ' ') return ScanNext::kWaitScreen;
  if (key == kEsc) return ScanNext::kLeaveScan;
  return ScanNext::kResume;
}

ScanNext Resume(ScanState& scan) {
  // A single frequency of a file makes one bar and one pause a pass.
  if (scan.file_scan && SingleFrequency(scan)) return ScanNext::kNextPass;
  if (EscPressed(scan)) return ScanNext::kLeaveScan;
  return ScanNext::kStep;
}

// The entry of the next line of the file, from its first line again after the last. Nothing
// when the file holds no entry at all.
std::optional<ScanEntry> NextEntry(ScanState& scan) {
  if (std::optional<ScanEntry> entry = scan.file.ReadNext()) return entry;
  scan.file.Close();
  scan.file.OpenForReading(scan.scan_file_name);
  scan.entry_index = 0;
  return scan.file.ReadNext();
}

// The value of the loop count's leading digits; one that is not a number (or 0) still gives
// one pass.
int PassLimit(std::string_view loop_count) {
  while (!loop_count.empty() && loop_count.front() == ' ') loop_count.remove_prefix(1);
  int value = 0;
  std::from_chars(loop_count.data(), loop_count.data() + loop_count.size(), value);
  return value;
}

ScanNext NextPass(ScanState& scan) {
  Console& console = scan.console();
  scan.pass_index += 1;
  if (scan.pass_index < scan.pass_limit) {
    ClearGraph(scan);
    WritePassNumber(console, scan.pass_index);
    return ScanNext::kPassStart;
  }
  std::optional<ScanEntry> entry = NextEntry(scan);
  // A file of blank lines would otherwise be read over and over without a pass.
  if (!entry) return ScanNext::kBackToMenu;
  scan.entry = std::move(*entry);
  scan.pass_index = 0;
  scan.entry_index = WriteEntryLines(console, scan.scan_file_name, scan.entry_index,
                                     scan.pass_index, scan.entry.description);
  scan.pass_limit = PassLimit(scan.entry.loop_count);
  // A key outside the table keeps the mode the last entry set.
  if (const std::optional<uint8_t> code = ScanModeCode(scan.entry.mode_key)) {
    scan.last_mode_code = code;
  }
  if (scan.last_mode_code) {
    ReceiveFirst(scan);
    scan.session.link().Send(SetMode(*scan.last_mode_code));
  }
  ClearGraph(scan);
  return ScanNext::kPassStart;
}

ScanNext RunPiece(ScanState& scan, ScanNext piece) {
  switch (piece) {
    case ScanNext::kPassStart:
      return PassStart(scan);
    case ScanNext::kStep:
      return Step(scan);
    case ScanNext::kKeyTest:
      return KeyTest(scan);
    case ScanNext::kResume:
      return Resume(scan);
    case ScanNext::kNextPass:
      return NextPass(scan);
    case ScanNext::kSPause:
      return SPause(scan);
    case ScanNext::kWaitScreen:
      return WaitScreen(scan);
    case ScanNext::kBackToMenu:
    case ScanNext::kLeaveScan:
      break;
  }
  return piece;
}

// Runs the scan from its first piece until it ends. Either way the scan file is closed; leaving
// while stepping also clears the graph away, as the main loop expects its lower area back.
ScanEnd RunScan(ScanState& scan, ScanNext first) {
  const TuningLoop tuning(scan.session.link());
  ScanNext next = first;
  while (next != ScanNext::kBackToMenu && next != ScanNext::kLeaveScan) {
    next = RunPiece(scan, next);
  }
  scan.file.Close();
  if (scan.file_scan) ClearEntryLines(scan.console());
  if (next == ScanNext::kBackToMenu) return ScanEnd::kBackToMenu;
  ClearGraph(scan);
  return ScanEnd::kLeaveScan;
}

}  // namespace

void ScanTone(ScanState& scan, int hz, double ticks) {
  if (scan.session.settings.sound_mode != SoundMode::kOff) scan.console().Tone(hz, ticks);
}

void ScanPoll(ScanState& scan) {
  const Settings& settings = scan.session.settings;
  PollStep(scan.session.station, scan.poll, settings.sound_mode, settings.meter_reset_limit);
}

bool SingleFrequency(const ScanState& scan) {
  return JoinedDigits(scan.entry.start_digits) == JoinedDigits(scan.entry.stop_digits);
}

ScanEnd StartManualScan(ScanState& scan) {
  scan.file_scan = false;
  return RunScan(scan, ScanNext::kPassStart);
}

ScanEnd StartFileScan(ScanState& scan) {
  scan.file_scan = true;
  scan.file.OpenForReading(scan.scan_file_name);
  scan.entry_index = 0;
  scan.pass_index = 0;
  scan.pass_limit = 0;
  return RunScan(scan, ScanNext::kNextPass);
}

}  // namespace pelmo
