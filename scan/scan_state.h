#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/session.h"
#include "link/poll_state.h"
#include "scan/scan_digits.h"
#include "scan/scan_file.h"
#include "scan/scan_graph.h"

namespace pelmo {

// What the scan menu chose (scan_action); the numbers are the ones the program always kept.
enum class ScanAction : int { kScanNow = 0, kScanFromFile = 1, kWrite = 2, kDelete = 3, kView = 4 };

// How a running scan ended: back to the scan menu (ESC in the S-pause or the wait screen), or
// out of the scan altogether, back to the main loop (ESC while it steps).
enum class ScanEnd { kBackToMenu, kLeaveScan };

// Everything one call of the frequency scan keeps while the operator moves between the scan
// menu, its screens and the running scan; it starts empty with each call and is dropped when the
// call ends. The menus fill the range and the options, the engine the rest.
struct ScanState {
  explicit ScanState(Session& session_in) : session(session_in), file(session_in.console()) {}
  ScanState(const ScanState&) = delete;
  ScanState& operator=(const ScanState&) = delete;

  Console& console() { return session.console(); }

  Session& session;

  // The menus.
  ScanAction scan_action = ScanAction::kScanNow;
  std::string scan_file_name;
  ScanFile file;  // scan_file_open is file.is_open()
  int written_count = 0;
  // The range and the other fields being entered (start_digits, stop_digits, step_digits,
  // step_text, mode_key, loop_count, description); in a file scan, the entry being scanned.
  ScanEntry entry;
  std::string loop_answer;  // "Y", "y", "N" or "n"
  std::string wait_answer;  // the same, or empty in a file scan
  bool pause_enabled = false;
  int pause_threshold = 0;

  // The engine.
  bool file_scan = false;  // the scan running is a file scan
  CurrentDigits current_digits{};
  ScanGraph graph;
  int pause_count = 0;
  int entry_index = 0;
  int pass_index = 0;
  int pass_limit = 0;
  // The mode code sent for the last entry of a file scan; none before the first.
  std::optional<uint8_t> last_mode_code;
  // The engine's own copies of what PollStep fills, so a scan leaves the main screen's meter
  // average, peak and pass rhythm alone and starts its own from zero.
  PollState poll;
};

}  // namespace pelmo
