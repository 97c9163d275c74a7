#include "operator/mode_select.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/key_table.h"
#include "common/key_wait.h"
#include "common/title_box.h"
#include "common/voice_prompt.h"
#include "device/key_press.h"
#include "link/command_set.h"
#include "link/poll_state.h"

namespace pelmo {

namespace {

// The peak of a poll here is always the current reading: the menu has no average to keep.
constexpr double kMeterResetLimit = 0;

struct ModeKeyRow {
  char key;
  Mode mode;
};

// The keys under the columns of the mode list. There is no mode 7: "8" is RTTY LSB.
constexpr std::array<ModeKeyRow, 11> kModeKeys = {{
    {'1', Mode::kLsb},
    {'2', Mode::kUsb},
    {'3', Mode::kCwWide},
    {'4', Mode::kCwNarrow},
    {'5', Mode::kAmWide},
    {'6', Mode::kAmNarrow},
    {'7', Mode::kFm},
    {'8', Mode::kRttyLsb},
    {'9', Mode::kRttyUsb},
    {'0', Mode::kPktLsb},
    {'-', Mode::kPktFm},
}};

struct RepeaterKeyRow {
  Key key;
  Key other_case;
  RepeaterShift shift;
  std::string_view prompt;
};

// FM with a repeater shift, main VFO only. Simplex is not on the screen but is taken.
constexpr std::array<RepeaterKeyRow, 3> kRepeaterKeys = {{
    {'P', 'p', RepeaterShift::kPlus, "rptp"},
    {'M', 'm', RepeaterShift::kMinus, "rpt-"},
    {'S', 's', RepeaterShift::kSimplex, "rpts"},
}};

// Column headings, second line of the headings, and the keys; then two empty lines.
constexpr std::array<std::string_view, 5> kModeListLines = {{
    "                CWw    CWn    AMw    AMn    FM     RTTY    RTTY    PKT    PKT",
    "  LSB    USB    2.4    500    6.0    2.4    SPX    LSB     USB     LSB    FM ",
    "   1      2      3      4      5      6      7      8       9       0      - ",
    "",
    "",
}};
constexpr std::string_view kRepeaterLine =
    "      On Main VFO Only >       P - FM w/ RPT(+)       M - FM w/ RPT(-)    ";

// The normal form's question; nothing when the operator leaves with ESC.
std::optional<Vfo> AskForVfo(Session& session, PollState& poll) {
  Console& console = session.console();
  WriteTitleBox(console, "         MODE         ", kBlankTitle, "        SELECT        ");
  console.WriteAt(14, 19, "Select Mode on Main or Sub VFO ( M or S )");
  if (VoiceOn(session)) PlayPrompt(console, "modes");
  for (;;) {
    const Key key = PollForKey(session, poll, kMeterResetLimit);
    if (key == kEsc) return std::nullopt;
    if (key == 'M' || key == 'm') return Vfo::kMain;
    if (key == 'S' || key == 's') return Vfo::kSub;
    console.Beep();
  }
}

void WriteModeList(Console& console, Vfo vfo) {
  console.Locate(16, 1);
  for (std::string_view line : kModeListLines) console.PutText(line, true);
  if (vfo == Vfo::kMain) console.PutText(kRepeaterLine, true);
}

// Waits for one of the list's keys and sends what it stands for.
ModeSelectEnd ModeKeyWait(Session& session, PollState& poll, Vfo vfo) {
  Console& console = session.console();
  for (;;) {
    const Key key = PollForKey(session, poll, kMeterResetLimit);
    if (key == kEsc) return ModeSelectEnd::kLeft;
    if (const ModeKeyRow* row = FindKeyRow(kModeKeys, key)) {
      session.link().Send(SetMode(ModeCode(row->mode, vfo)));
      if (VoiceOn(session)) PlayPrompt(console, std::string(1, key.ch()) + "m");
      return ModeSelectEnd::kSent;
    }
    if (const RepeaterKeyRow* row = FindKeyRow(kRepeaterKeys, key)) {
      // The sub VFO has no repeater line on the screen, so these keys are passed over quietly.
      if (vfo == Vfo::kSub) continue;
      for (const Frame& frame : RepeaterShiftFrames(row->shift)) session.link().Send(frame);
      if (VoiceOn(session)) PlayPrompt(console, row->prompt);
      return ModeSelectEnd::kSent;
    }
    console.Beep();
  }
}

}  // namespace

ModeSelectEnd ModeSelect(Session& session, ModeSelectForm form) {
  Console& console = session.console();
  // Fresh on every call, so the main screen's average, peak and pass rhythm go on undisturbed.
  PollState poll;
  Vfo vfo = Vfo::kMain;
  if (form == ModeSelectForm::kScan) {
    console.Locate(15, 25);
    console.PutText("Enter SCAN MODE or ESC to Quit ", true);
  } else {
    const std::optional<Vfo> chosen = AskForVfo(session, poll);
    if (!chosen) return ModeSelectEnd::kLeft;
    vfo = *chosen;
  }
  WriteModeList(console, vfo);
  return ModeKeyWait(session, poll, vfo);
}

}  // namespace pelmo
