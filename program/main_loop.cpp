#include "program/main_loop.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "calldb/call_book.h"
#include "common/elapsed_time.h"
#include "common/key_table.h"
#include "common/key_wait.h"
#include "common/title_box.h"
#include "common/tuner_wait.h"
#include "device/ega_colours.h"
#include "link/command_set.h"
#include "memory/memory_functions.h"
#include "operator/bandpass_filter.h"
#include "operator/clear_lower_area.h"
#include "operator/fine_tuning.h"
#include "operator/frequency_entry.h"
#include "operator/mode_select.h"
#include "operator/transmit_toggle.h"
#include "operator/vfo_functions.h"
#include "program/clarifier_menu.h"
#include "program/hour_chime.h"
#include "program/main_frame.h"
#include "program/s_graph.h"
#include "program/sound_option.h"
#include "program/step_keys.h"
#include "scan/frequency_scan.h"

namespace pelmo {

namespace {

constexpr int kHighestLevel = 19;
constexpr double kLevelSettleS = 0.3;
// How finely the waits that end on a key or the clock look again.
constexpr auto kWaitSlice = EmptyCount(1000);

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

void LowerAreaToggle(Session& session) {
  LowerArea& lower = session.lower;
  ClearLowerArea(session.console(), lower.graph_x);
  lower.graph_x = 0;
  lower.lower_display = lower.lower_display == LowerDisplay::kMainMenu ? LowerDisplay::kSGraph
                                                                       : LowerDisplay::kMainMenu;
}

void TransmitKey(Session& session) { TransmitToggle(session.station, session.settings.sound_mode); }

void TunerKey(Session& session) { TunerStartAndWait(session.station, TunerCaller::kMainScreen); }

// What the main loop puts right after the scan, however the scan ends: a failure that the error
// handler answers (and may retry) too. The scan may change the sound option for its own sake (its
// wait screen's toggle); the main loop keeps its own. The scan leaves the dials locked, and the
// radio's flags say so; the next L locks again.
class AfterScan {
 public:
  explicit AfterScan(Session& session)
      : session_(session), saved_sound_mode_(session.settings.sound_mode) {}
  ~AfterScan() {
    Console& console = session_.console();
    session_.settings.sound_mode = saved_sound_mode_;
    session_.lock_state = false;
    WriteTitleBox(console, kBlankTitle, kBlankTitle, kBlankTitle);
    console.Locate(13, 1);
    session_.lower.graph_x = 1;
  }
  AfterScan(const AfterScan&) = delete;
  AfterScan& operator=(const AfterScan&) = delete;

 private:
  Session& session_;
  const SoundMode saved_sound_mode_;
};

void ScanKey(Session& session) {
  const AfterScan after_scan(session);
  FrequencyScan(session);
}

void SendLevel(Session& session) {
  Console& console = session.console();
  session.link().Send(Level(session.f8_level));
  const double t0_s = console.SecondsSinceMidnight();
  while (ElapsedSince(t0_s, console.SecondsSinceMidnight()) < kLevelSettleS) {
    console.Pause(kWaitSlice);
  }
}

void LevelDown(Session& session) {
  session.f8_level = session.f8_level - 1;
  // From 0 the key goes back up to 1.
  if (session.f8_level < 0) session.f8_level = 1;
  SendLevel(session);
}

void LevelUp(Session& session) {
  session.f8_level = session.f8_level + 1;
  if (session.f8_level > kHighestLevel) session.f8_level = kHighestLevel;
  SendLevel(session);
}

// A function that takes over the lower area; the S-graph starts again near its left edge after.
template <void (*Function)(Session&)>
void CalledFunction(Session& session) {
  Function(session);
  session.lower.graph_x = 1;
}

void ModeKey(Session& session) {
  ClearLowerArea(session.console(), session.lower.graph_x);
  ModeSelect(session, ModeSelectForm::kAskVfo);
  ClearLowerArea(session.console(), session.lower.graph_x);
  session.lower.graph_x = 1;
}

void DialLockToggle(Session& session) {
  // The program's own record: the radio's lock display comes from its flags.
  const bool lock = !session.lock_state;
  for (const Frame& frame : DialLockPair(lock)) session.link().Send(frame);
  session.lock_state = lock;
}

// "+" and "-" never step a transmitting radio: transmit goes off first.
void ReceiveFirst(Session& session) {
  UnkeyBeforeTuning(session.station, session.settings.sound_mode);
}

void FineUpKey(Session& session) {
  ReceiveFirst(session);
  FineTuneUp(session.station);
}

void FineDownKey(Session& session) {
  ReceiveFirst(session);
  FineTuneDown(session.station);
}

void QuitKey(Session& session) { session.loop_action = LoopAction::kQuitQuestion; }

void CommandShell(Session& session) {
  Console& console = session.console();
  console.SetColor(ega::kWhite, ega::kBlue);
  console.ClearScreen();
  console.Beep();
  console.WriteAt(1, 17, "----------      Shell to DOS      ----------- ");
  console.WriteAt(2, 17, "*****    Type EXIT to Return to Menu    ***** ");
  console.RunShell();
  session.lower.graph_x = 1;
  session.loop_action = LoopAction::kRedraw;
  session.lower.lower_display = LowerDisplay::kMainMenu;
}

void SoundKey(Session& session) {
  SoundCycle(session.console(), session.settings.sound_mode, session.settings.config.voice);
}

using KeyAction = void (*)(Session&);

struct DispatchRow {
  Key key;
  Key other_case;
  KeyAction action;
};

// Tested in this order; a key not listed does nothing, silently.
constexpr std::array<DispatchRow, 19> kDispatch = {{
    {kEsc, kEsc, LowerAreaToggle},
    {kEnter, kEnter, TransmitKey},
    {'T', 't', TunerKey},
    {'*', '*', ScanKey},
    {'<', '<', LevelDown},
    {'>', '>', LevelUp},
    {'V', 'v', CalledFunction<VfoFunctions>},
    {'B', 'b', CalledFunction<BandpassFilter>},
    {'C', 'c', ClarifierMenu},
    {'F', 'f', CalledFunction<FrequencyEntry>},
    {'M', 'm', CalledFunction<MemoryFunctions>},
    {'O', 'o', ModeKey},
    {'L', 'l', DialLockToggle},
    {'+', '+', FineUpKey},
    {'-', '-', FineDownKey},
    {'Q', 'q', QuitKey},
    {'X', 'x', CommandShell},
    {'=', '=', CalledFunction<CallBook>},
    {'!', '!', SoundKey},
}};

void Dispatch(Session& session, Key key) {
  if (const DispatchRow* row = FindKeyRow(kDispatch, key)) row->action(session);
}

// ---- The loop ----

// What a main-loop pass shows after its poll: the sound letter, the hour chime, and the main
// menu or one S-graph column in the lower area.
void AfterPoll(Session& session) {
  Console& console = session.console();
  const SoundMode sound_mode = session.settings.sound_mode;
  console.WriteAt(1, 55, std::string(1, SoundLetter(sound_mode)));
  if (sound_mode == SoundMode::kVoice) HourChime(console);
  if (session.lower.lower_display == LowerDisplay::kSGraph) {
    GraphStep(console, session.lower.graph_x, session.link().transmitting(),
              session.poll.meter.meter_reading);
  } else {
    WriteMainMenu(console);
  }
}

// Returns when the answer is N; Y ends the program.
void QuitQuestion(Session& session) {
  Console& console = session.console();
  ClearLowerArea(console, session.lower.graph_x);
  console.WriteAt(20, 20, " Are You Sure You Want to QUIT  ( Y , N ) ? ");
  for (;;) {
    const Key key = WaitForCharKey(console);
    if (key == 'Y' || key == 'y') {
      // Never leave the transmitter keyed with nothing attached to it, whoever keyed it.
      if (session.link().may_be_transmitting()) session.link().Send(Transmit(false));
      session.link().CloseLink();
      throw ProgramEnd{0, ""};
    }
    if (key == 'N' || key == 'n') return;
    console.Beep();
  }
}

}  // namespace

void WriteMainMenu(Console& console) {
  WriteTitleBox(console, kBlankTitle, "     MAIN  MENU       ", kBlankTitle);
  console.SetColor(ega::kYellow, ega::kBlue);
  for (const MenuRow& row : kMainMenuRows) {
    console.Locate(row.row, 1);
    console.PutText(row.text, true);
  }
  console.SetColor(ega::kWhite, ega::kBlue);
  console.WriteAt(25, 2,
                  "ESC - Toggle Lower Display - This Menu / S-Graph  (Commands Valid in S-Graph) ");
}

void MainLoop(Session& session, ErrorHandler& errors) {
  Console& console = session.console();
  errors.Run(ErrorStage::kMainLoop, [&] { session.link().Send(MainLoopStart()); });
  EnableStepKeys(console);
  session.f8_level = 12;
  for (;;) {
    // Redraw.
    session.loop_action = LoopAction::kKeepPolling;
    errors.Run(ErrorStage::kMainLoop, [&] { DrawMainFrame(console); });
    while (session.loop_action != LoopAction::kRedraw) {
      // Poll, one pass at a time until a one-character key arrives.
      std::optional<Key> key;
      errors.Run(ErrorStage::kMainLoop, [&] {
        key = PollForKey(session, session.poll, session.settings.meter_reset_limit,
                         [&] { AfterPoll(session); });
      });
      if (!key) continue;  // the error handler gave up on the wait: wait again
      errors.Run(ErrorStage::kMainLoop, [&] { Dispatch(session, *key); });
      if (session.loop_action == LoopAction::kQuitQuestion) {
        errors.Run(ErrorStage::kMainLoop, [&] { QuitQuestion(session); });
        session.loop_action = LoopAction::kRedraw;
      }
    }
  }
}

}  // namespace pelmo
