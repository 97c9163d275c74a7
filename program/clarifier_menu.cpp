#include "program/clarifier_menu.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "common/key_table.h"
#include "common/key_wait.h"
#include "common/title_box.h"
#include "common/voice_prompt.h"
#include "device/key_press.h"
#include "link/command_set.h"
#include "operator/clear_lower_area.h"

namespace pelmo {

namespace {

constexpr int kMenuCol = 27;
// The cursor waits for the choice on the key column of the menu (the "M" of row 20).
constexpr int kCursorRow = 20;
constexpr int kCursorCol = 28;

struct MenuLine {
  int row;
  std::string_view text;
};

constexpr std::array<MenuLine, 8> kMenuLines = {{
    {15, " 1  - Turn ON  RX Clair   "},
    {16, " 2  - Turn OFF RX Clair   "},
    {17, " 3  - Turn ON  TX Clair   "},
    {18, " 4  - Turn OFF TX Clair   "},
    {19, " P  - Repeater +       (FM)"},
    {20, " M  - Repeater -       (FM)"},
    {21, " S  - Repeater Simplex (FM)"},
    {22, " C  - Clear Clair "},
}};

struct ClarifierOption {
  Key key;
  Key other_case;
  // The first frame_count frames go out in order.
  std::array<Frame, 2> frames;
  size_t frame_count;
  std::string_view prompt;
};

// A repeater shift works only in FM, so the repeater keys switch the main VFO to FM first.
constexpr std::array<ClarifierOption, 8> kOptions = {{
    {'P', 'p', RepeaterShiftFrames(RepeaterShift::kPlus), 2, "rptp"},
    {'M', 'm', RepeaterShiftFrames(RepeaterShift::kMinus), 2, "rpt-"},
    {'S', 's', RepeaterShiftFrames(RepeaterShift::kSimplex), 2, "rpts"},
    {'1', '1', {Clarifier(kClarifierRxOn)}, 1, "rxon"},
    {'2', '2', {Clarifier(kClarifierRxOff)}, 1, "rxof"},
    {'3', '3', {Clarifier(kClarifierTxOn)}, 1, "txon"},
    {'4', '4', {Clarifier(kClarifierTxOff)}, 1, "txof"},
    {'C', 'c', {ClearClarifier()}, 1, "clcl"},
}};

void WriteMenu(Session& session) {
  Console& console = session.console();
  // The first title is two blanks wider than the box and reaches column 75.
  WriteTitleBox(console, "      CLARIFIER         ", kBlankTitle, "       OPTIONS        ");
  console.WriteAt(13, 31, "Press ESC to Exit");
  if (VoiceOn(session)) PlayPrompt(console, "clairo");
  for (const MenuLine& line : kMenuLines) console.WriteAt(line.row, kMenuCol, line.text);
}

}  // namespace

void ClarifierMenu(Session& session) {
  Console& console = session.console();
  ClearLowerArea(console, session.lower.graph_x);
  WriteMenu(session);
  for (;;) {
    console.Locate(kCursorRow, kCursorCol);
    // The main loop's own poll state and meter reset limit: the menu is part of the main
    // screen, so its average, peak and pass rhythm simply go on.
    const Key key = PollForKey(session, session.poll, session.settings.meter_reset_limit);
    if (key == kEsc) break;
    const ClarifierOption* option = FindKeyRow(kOptions, key);
    // Any other key is passed over without a sound.
    if (option == nullptr) continue;
    for (const Frame& frame : std::span(option->frames).first(option->frame_count)) {
      session.link().Send(frame);
    }
    if (VoiceOn(session)) PlayPrompt(console, option->prompt);
  }
  ClearLowerArea(console, session.lower.graph_x);
  // The S-graph starts again near its left edge.
  session.lower.graph_x = 1;
}

}  // namespace pelmo
