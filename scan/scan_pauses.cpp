#include "scan/scan_pauses.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/key_table.h"
#include "common/tuner_wait.h"
#include "device/key_press.h"
#include "device/number_text.h"
#include "link/command_set.h"
#include "operator/clear_lower_area.h"
#include "operator/fine_tuning.h"
#include "operator/transmit_toggle.h"

namespace pelmo {

namespace {

constexpr int kKeyLineRow = 25;
// The S-pause holds a strong signal for this many polls unless a key comes first.
constexpr int kSPausePasses = 60;
constexpr int kSPauseHz = 500;
constexpr int kSPauseOverHz = 1400;
constexpr std::string_view kSPauseLine =
    "* S-Pause *  ESC=EXIT  O=S-Pause Off  P=Pause  <SP>=Cont.Scan  >Or Wait> ";
constexpr std::string_view kWaitLine =
    "  ESC=EXIT  <CR>=TX-On/Off   T=Tune Radio   +-=Adj Freq   <SP>=Continue Scan ";
constexpr auto kSoundToneGap = EmptyCount(3000);

// ---- The S-pause ----

// The keys of the S-pause. A key outside the table rings and starts the pause's tone again.
struct SPauseKey {
  Key key;
  Key other_case;
  ScanNext (*action)(ScanState&);
};

constexpr std::array<SPauseKey, 4> kSPauseKeys = {{
    {kEsc, kEsc, [](ScanState&) { return ScanNext::kBackToMenu; }},
    {' ', ' ',
     [](ScanState& scan) {
       scan.pause_count = 0;
       return ScanNext::kKeyTest;
     }},
    // For the rest of this scan only strong signals on a single frequency pause it.
    {'O', 'o',
     [](ScanState& scan) {
       scan.pause_enabled = false;
       return ScanNext::kResume;
     }},
    {'P', 'p', [](ScanState&) { return ScanNext::kWaitScreen; }},
}};

// The pause's polls, counted on row 25 from -59 up to 1; a key ends them at once.
std::optional<ScanNext> SPausePasses(ScanState& scan) {
  Console& console = scan.console();
  for (;;) {
    scan.pause_count += 1;
    console.WriteAt(kKeyLineRow, 1,
                    std::string(kSPauseLine) + NumberText(scan.pause_count - kSPausePasses));
    if (scan.pause_count > kSPausePasses) {
      ScanTone(scan, kSPauseOverHz);
      scan.pause_count = 0;
      return scan.file_scan && SingleFrequency(scan) ? ScanNext::kNextPass : ScanNext::kResume;
    }
    ScanPoll(scan);
    const std::optional<Key> key = console.PollKey();
    BlinkTopBox(console, scan.graph, BlinkRhythm::kPause);
    if (!key || key->extended()) continue;
    if (const SPauseKey* row = FindKeyRow(kSPauseKeys, *key)) return row->action(scan);
    console.Beep();
    return std::nullopt;
  }
}

// ---- The wait screen ----

void UnkeyFirst(ScanState& scan) {
  UnkeyBeforeTuning(scan.session.station, scan.session.settings.sound_mode);
}

// The scan's own sound key: off goes to beep, beep and voice go to off, with tones that sound
// even when the sound has just been switched off. The main loop puts its own choice back when
// the scan ends.
void SoundToggle(ScanState& scan) {
  Console& console = scan.console();
  SoundMode& sound_mode = scan.session.settings.sound_mode;
  if (sound_mode == SoundMode::kOff) {
    sound_mode = SoundMode::kBeep;
    console.Tone(1400, 4);
    console.Pause(kSoundToneGap);
    console.Tone(1000, 1);
    return;
  }
  console.Tone(1000, 1);
  console.Pause(kSoundToneGap);
  console.Tone(1400, 1);
  sound_mode = SoundMode::kOff;
}

// What a key of the wait screen does: nullopt stays in the wait, kWaitScreen writes its key
// line again, anything else goes on there.
using WaitAction = std::optional<ScanNext> (*)(ScanState&);

struct WaitKey {
  Key key;
  Key other_case;
  WaitAction action;
};

constexpr std::array<WaitKey, 7> kWaitKeys = {{
    {kEsc, kEsc,
     [](ScanState& scan) -> std::optional<ScanNext> {
       UnkeyFirst(scan);
       return ScanNext::kBackToMenu;
     }},
    {kEnter, kEnter,
     [](ScanState& scan) -> std::optional<ScanNext> {
       TransmitToggle(scan.session.station, scan.session.settings.sound_mode);
       return std::nullopt;
     }},
    {' ', ' ',
     [](ScanState& scan) -> std::optional<ScanNext> {
       UnkeyFirst(scan);
       // A full graph that was waited for starts again where the scan stands.
       if (scan.graph.scan_graph_x > kScanGraphFullX - 1) {
         ClearLowerArea(scan.console(), scan.graph.scan_graph_x);
         StartGraph(scan.console(), scan.graph, scan.current_digits);
         return ScanNext::kStep;
       }
       return ScanNext::kResume;
     }},
    {'!', '!',
     [](ScanState& scan) -> std::optional<ScanNext> {
       SoundToggle(scan);
       return std::nullopt;
     }},
    // Fine tuning moves the radio only; the next step goes on from the scan's own frequency.
    {'+', '+',
     [](ScanState& scan) -> std::optional<ScanNext> {
       UnkeyFirst(scan);
       FineTuneUp(scan.session.station);
       return std::nullopt;
     }},
    {'-', '-',
     [](ScanState& scan) -> std::optional<ScanNext> {
       UnkeyFirst(scan);
       FineTuneDown(scan.session.station);
       return std::nullopt;
     }},
    {'T', 't',
     [](ScanState& scan) -> std::optional<ScanNext> {
       TunerStartAndWait(scan.session.station, TunerCaller::kScan);
       return ScanNext::kWaitScreen;
     }},
}};

// The wait's polls until a key moves on; refused keys ring and the wait goes on.
ScanNext WaitPasses(ScanState& scan) {
  Console& console = scan.console();
  for (;;) {
    BlinkTopBox(console, scan.graph, BlinkRhythm::kPause);
    ScanPoll(scan);
    const std::optional<Key> key = console.PollKey();
    if (!key || key->extended()) continue;
    const WaitKey* row = FindKeyRow(kWaitKeys, *key);
    if (!row) {
      console.Beep();
      continue;
    }
    if (const std::optional<ScanNext> next = row->action(scan)) return *next;
  }
}

}  // namespace

ScanNext SPause(ScanState& scan) {
  for (;;) {
    ScanTone(scan, kSPauseHz);
    if (const std::optional<ScanNext> next = SPausePasses(scan)) return *next;
  }
}

ScanNext WaitScreen(ScanState& scan) {
  for (;;) {
    scan.console().WriteAt(kKeyLineRow, 1, kWaitLine);
    const ScanNext next = WaitPasses(scan);
    if (next != ScanNext::kWaitScreen) return next;
  }
}

}  // namespace pelmo
