/*
 * Runs the main screen: polls the radio, shows the menu or the S-graph, and turns keys into
 * actions. MainLoop alternates one PollPass with one look at the keyboard, and Dispatch finds the
 * key's action in kDispatch. Actions get the station and the shared state and report back through
 * that state: loop_action asks for a redraw or the quit question, while lower_display and graph_x
 * decide what the next pass puts in the lower area. MainLoop has no return of its own; answering Y
 * to the quit question leaves it by throwing ProgramEnd.
 */
#include "console/main_loop.h"

#include <array>
#include <string>
#include <string_view>

#include "console/called_functions.h"
#include "console/hour_chime.h"
#include "console/main_frame.h"
#include "console/s_graph.h"
#include "console/sound_option.h"
#include "console/step_keys.h"
#include "link/command_set.h"
#include "link/poll_step.h"
#include "operator/clear_lower_area.h"
#include "operator/elapsed_time.h"
#include "operator/fine_tuning.h"
#include "operator/transmit_toggle.h"

namespace pelmo {

namespace {

// Values of loop_action, which actions set and MainLoop reads after Dispatch returns; each redraw
// puts it back to kKeepPolling.
constexpr int kKeepPolling = 0;
constexpr int kRedraw = 1;
constexpr int kQuitQuestion = 2;

constexpr int kHighestLevel = 19;
// Seconds by the clock, unlike the waits below, which count passes.
constexpr double kLevelSettleS = 0.3;
// The radio's tuner needs this long before anything else is asked of it.
constexpr long kTunerBusyPasses = 250000;
// Spent in slices of 1000, which makes at most 200 looks at the keyboard.
constexpr long kTunerKeyPasses = 200000;
// How finely the waits that end on a key or the clock look again.
constexpr long kWaitSlicePasses = 1000;

constexpr std::string_view kBlankTitle = "                      ";

struct MenuRow {
  int row;
  std::string_view text;
};

constexpr std::array<MenuRow, 9> kMainMenuRows = {{
    {14, "        F    - Enter Freq Main or Sub         B  - Bandpass Filter "},
    {15, "   Ins/Del   - Main Freq Up/Dn 1 Mhz          C  - Clarifier Funtions"},
    {16, "  Home/End   - Main Freq Up/Dn 100 Khz        M  - Memory Funtions "},
    {17, "  PgUp/PgDn  - Main Freq Up/Dn 1 Khz          L  - Lock/Unlock Radio Dials  "},
    {18, "       + -   - Main VFO Up/Dwn * Hz           *  - Freq Scan & Graph"},
    {19, "        O    - Change Mode                    V  - VFO Funtions   "},
    {20, "        Q    - Quit Program                   X  - Shell to DOS "},
    {21, "        !    - Sound Off/Beep/Voice           =  - Callsign & SAM DataBase"},
    {22, "       CR    - Toggle Tx/Rx  On/Off           T  - Tune Radio  ( Start )"},
}};

// ---- Key actions ----

void LowerAreaToggle(Station& station, SharedState& state) {
  // Comes before graph_x is reset, because the clearing is given the column the graph had reached.
  ClearLowerArea(station.console, state.graph_x);
  state.graph_x = 0;
  // Goes 0, 1, 0: from 1 the sum is 2, which wraps to the menu.
  state.lower_display = state.lower_display + 1;
  if (state.lower_display == 2) state.lower_display = 0;
}

void TransmitKey(Station& station, SharedState& state) {
  TransmitToggle(station, state.poll.tx_state, state.sound_mode);
}

// The main loop's polling stands still until this returns, through both waits.
void TunerKey(Station& station, SharedState&) {
  Console& console = station.console;
  station.link.Send(TunerStart());
  console.WriteAt(25, 1,
                  "                       You Must Wait Till Tuner is Done                       ");
  // Cannot be cut short: keys pressed meanwhile stay in the buffer for the wait below.
  console.Pause(kTunerBusyPasses);
  console.WriteAt(25, 1, "                       Press Any Key When Tuner is Done  ");
  for (long passes = 0; passes < kTunerKeyPasses; passes += kWaitSlicePasses) {
    // The key is taken here and does not reach Dispatch: Q ends the wait without asking to quit.
    if (!console.PollKey().empty()) return;
    console.Pause(kWaitSlicePasses);
  }
}

void ScanKey(Station& station, SharedState& state) {
  Console& console = station.console;
  // The scan may change the sound option for its own sake; the main loop keeps its own.
  const int saved_sound_mode = state.sound_mode;
  // Both values go by reference, but only sound_mode is put back; a change to meter_reset_limit
  // would stay.
  FrequencyScan(station, state.sound_mode, state.meter_reset_limit);
  state.sound_mode = saved_sound_mode;
  // The scan leaves the dials locked and the radio's flags say so; the next L locks again.
  state.lock_state = 0;
  for (int row = 9; row <= 11; ++row) console.WriteAt(row, 52, kBlankTitle);
  console.Locate(13, 1);
  state.graph_x = 1;
}

// Waits out the settling time before returning, so repeated < and > keys send at most one level
// per 0.3 seconds.
void SendLevel(Station& station, int f8_level) {
  Console& console = station.console;
  station.link.Send(Level(f8_level));
  const double t0_s = console.SecondsSinceMidnight();
  while (ElapsedSince(t0_s, console.SecondsSinceMidnight()) < kLevelSettleS) {
    console.Pause(kWaitSlicePasses);
  }
}

void LevelDown(Station& station, SharedState& state) {
  state.f8_level = state.f8_level - 1;
  // From 0 the key goes back up to 1.
  if (state.f8_level < 0) state.f8_level = 1;
  SendLevel(station, state.f8_level);
}

void LevelUp(Station& station, SharedState& state) {
  state.f8_level = state.f8_level + 1;
  // At 19 the sum is 20 and is cut back, so the key sends 19 again.
  if (state.f8_level > kHighestLevel) state.f8_level = kHighestLevel;
  SendLevel(station, state.f8_level);
}

void VfoKey(Station& station, SharedState& state) {
  VfoFunctions(station, state.sound_mode);
  // The function had the lower area to itself, so the graph starts again from the left, as after
  // the other functions that set 1 here.
  state.graph_x = 1;
}

void BandpassKey(Station& station, SharedState& state) {
  BandpassFilter(station, state.sound_mode);
  state.graph_x = 1;
}

// Leaves graph_x alone, unlike its neighbours, so the S-graph goes on from the column it had
// reached.
void ClarifierKey(Station& station, SharedState& state) {
  ClarifierMenu(station, state.poll, state.sound_mode, state.meter_reset_limit);
}

void FrequencyKey(Station& station, SharedState& state) {
  FrequencyEntry(station, state.sound_mode, state.meter_reset_limit);
  state.graph_x = 1;
}

void MemoryKey(Station& station, SharedState& state) {
  MemoryFunctions(station, state.sound_mode, state.meter_reset_limit, state.dummy_files_made);
  state.graph_x = 1;
}

// The area is cleared on both sides of the call: before, to give the selection an empty area, and
// after, to take its texts away.
void ModeKey(Station& station, SharedState& state) {
  ClearLowerArea(station.console, state.graph_x);
  ModeSelect(station, state.mode_select_flag, state.sound_mode);
  ClearLowerArea(station.console, state.graph_x);
  state.graph_x = 1;
}

void DialLockToggle(Station& station, SharedState& state) {
  // The program's own record: the radio's lock display comes from its flags.
  const bool lock = state.lock_state != 1;
  // With lock_state 0 the frames are built for locking and the record becomes 1; the next press
  // builds the unlocking ones. The record changes after the sends, so it keeps its old value if
  // one of them throws.
  for (const Frame& frame : DialLockPair(lock)) station.link.Send(frame);
  state.lock_state = lock ? 1 : 0;
}

// The toggle is called only while tx_state is 1, so here it serves to end a transmission before
// the tuning step.
void FineUpKey(Station& station, SharedState& state) {
  if (state.poll.tx_state == 1) TransmitToggle(station, state.poll.tx_state, state.sound_mode);
  FineTuneUp(station);
}

void FineDownKey(Station& station, SharedState& state) {
  if (state.poll.tx_state == 1) TransmitToggle(station, state.poll.tx_state, state.sound_mode);
  FineTuneDown(station);
}

// Only notes the wish; MainLoop asks the question once Dispatch has returned.
void QuitKey(Station&, SharedState& state) { state.loop_action = kQuitQuestion; }

void CommandShell(Station& station, SharedState& state) {
  Console& console = station.console;
  console.SetColor(15, 1);
  console.ClearScreen();
  console.Beep();
  console.WriteAt(1, 17, "----------      Shell to DOS      ----------- ");
  console.WriteAt(2, 17, "*****    Type EXIT to Return to Menu    ***** ");
  console.RunShell();
  state.graph_x = 1;
  // ClearScreen has wiped the frame, so a full redraw is needed. The menu comes back below it,
  // even if the graph was showing before.
  state.loop_action = kRedraw;
  state.lower_display = 0;
}

void CallBookKey(Station& station, SharedState& state) {
  CallBook(station, state.sound_mode, state.poll.meter, state.meter_reset_limit,
           state.poll.freq_text, state.poll.mode_text, state.config_sam);
  state.graph_x = 1;
}

void SoundKey(Station& station, SharedState& state) {
  SoundCycle(station.console, state.sound_mode, state.config_voice);
}

using KeyAction = void (*)(Station&, SharedState&);

// A key without a second case holds the same character twice, so the one test in Dispatch serves
// both kinds.
struct DispatchRow {
  char key;
  char other_case;
  KeyAction action;
};

// Tested in this order; a key not listed does nothing, silently.
constexpr std::array<DispatchRow, 19> kDispatch = {{
    {27, 27, LowerAreaToggle},  // ESC
    {13, 13, TransmitKey},      // CR
    {'T', 't', TunerKey},      {'*', '*', ScanKey},        {'<', '<', LevelDown},
    {'>', '>', LevelUp},       {'V', 'v', VfoKey},         {'B', 'b', BandpassKey},
    {'C', 'c', ClarifierKey},  {'F', 'f', FrequencyKey},   {'M', 'm', MemoryKey},
    {'O', 'o', ModeKey},       {'L', 'l', DialLockToggle}, {'+', '+', FineUpKey},
    {'-', '-', FineDownKey},   {'Q', 'q', QuitKey},        {'X', 'x', CommandShell},
    {'=', '=', CallBookKey},   {'!', '!', SoundKey},
}};

// Stops at the first match. The action runs in place of the next pass, so the main loop does not
// poll until it returns.
void Dispatch(Station& station, SharedState& state, char key) {
  for (const DispatchRow& row : kDispatch) {
    if (key == row.key || key == row.other_case) {
      row.action(station, state);
      return;
    }
  }
}

// ---- The loop ----

void PollPass(Station& station, SharedState& state) {
  Console& console = station.console;
  // Comes first, because the graph below is given the tx_state and meter reading held in
  // state.poll.
  PollStep(station, state.poll, state.sound_mode, state.meter_reset_limit);
  // Written on every pass, so a change made with the ! key shows on the next one.
  console.WriteAt(1, 55, std::string(1, SoundLetter(state.sound_mode)));
  if (state.sound_mode == 2) HourChime(console);
  if (state.lower_display == 1) {
    GraphStep(console, state.graph_x, state.poll.tx_state, state.poll.meter.meter_reading);
  } else {
    // Rewriting the menu on each pass brings it back after a function has used the area, without a
    // redraw.
    WriteMainMenu(console);
  }
}

// Returns when the answer is N; Y ends the program.
void QuitQuestion(Station& station, SharedState& state) {
  Console& console = station.console;
  ClearLowerArea(console, state.graph_x);
  console.WriteAt(20, 20, " Are You Sure You Want to QUIT  ( Y , N ) ? ");
  for (;;) {
    const std::string key = console.PollKey();
    // An empty text means no key yet; longer ones are no answer either and are skipped without a
    // beep.
    if (key.size() != 1) continue;
    if (key[0] == 'Y' || key[0] == 'y') {
      // Never leave the transmitter keyed with nothing attached to it.
      if (state.poll.tx_state == 1) station.link.Send(Transmit(false));
      // Closed only after the transmit-off command, which needs the link still open.
      station.link.CloseLink();
      throw ProgramEnd{0, ""};
    }
    // MainLoop redraws the whole screen after this return, since the question has taken over the
    // lower area.
    if (key[0] == 'N' || key[0] == 'n') return;
    console.Beep();
  }
}

}  // namespace

void WriteMainMenu(Console& console) {
  console.WriteAt(9, 52, kBlankTitle);
  console.WriteAt(10, 52, "     MAIN  MENU       ");
  console.WriteAt(11, 52, kBlankTitle);
  console.SetColor(14, 1);
  for (const MenuRow& row : kMainMenuRows) {
    console.Locate(row.row, 1);
    console.PutText(row.text, true);
  }
  // Put back before row 25 is written, so only the nine menu rows are in colour 14.
  console.SetColor(15, 1);
  console.WriteAt(25, 2,
                  "ESC - Toggle Lower Display - This Menu / S-Graph  (Commands Valid in S-Graph) ");
}

void MainLoop(Station& station, SharedState& state, ErrorHandler& errors) {
  Console& console = station.console;
  errors.Run(ErrorStage::kMainLoop, [&] { station.link.Send(MainLoopStart()); });
  EnableStepKeys(console);
  state.f8_level = 12;
  for (;;) {
    // Redraw.
    state.loop_action = kKeepPolling;
    // Runs on entry and again after the shell or a quit question answered N; after other keys the
    // inner loop just goes on.
    errors.Run(ErrorStage::kMainLoop, [&] { DrawMainFrame(console); });
    while (state.loop_action != kRedraw) {
      // Poll, one pass at a time until a one-character key arrives.
      std::string key;
      // The key is declared outside the lambda so that it outlives it. Should Run come back after
      // an error in PollPass, the key is still empty and the loop polls again.
      errors.Run(ErrorStage::kMainLoop, [&] {
        PollPass(station, state);
        key = console.PollKey();
      });
      if (key.size() != 1) continue;
      errors.Run(ErrorStage::kMainLoop, [&] { Dispatch(station, state, key[0]); });
      if (state.loop_action == kQuitQuestion) {
        errors.Run(ErrorStage::kMainLoop, [&] { QuitQuestion(station, state); });
        state.loop_action = kRedraw;
      }
    }
  }
}

}  // namespace pelmo
