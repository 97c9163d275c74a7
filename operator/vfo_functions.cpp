#include "operator/vfo_functions.h"

#include <array>
#include <string_view>

#include "common/key_table.h"
#include "common/key_wait.h"
#include "common/title_box.h"
#include "common/voice_prompt.h"
#include "device/key_press.h"
#include "link/command_set.h"
#include "link/poll_state.h"
#include "operator/clear_lower_area.h"

namespace pelmo {

namespace {

constexpr int kFirstMenuRow = 17;
constexpr int kMenuCol = 15;
// The menu's own polls never thin the meter: its peak always equals the current reading.
constexpr double kMeterResetLimit = 0;

struct VfoAction {
  char key;
  std::string_view menu_text;
  Frame frame;
  std::string_view prompt;
};

// One row a key, in menu order from row 17 down. The radio sends no reply to any of them; the
// dual and split flags show their effect on the next polls.
constexpr std::array<VfoAction, 6> kVfoActions = {{
    {'1', "  1 -  Turn ON  Sub VFO ( Dual )", DualReceive(true), "dualo"},
    {'2', "  2 -  Turn OFF Sub VFO", DualReceive(false), "dualof"},
    {'3', "  3 -  Turn ON  SPLIT ( VFO A RX - VFO B TX )", Split(true), "splito"},
    {'4', "  4 -  Turn OFF SPLIT ( VFO A TX & RX )", Split(false), "splitof"},
    {'5', "  5 -  Vfo A> <B swap ( Switch Contents VFO A / VFO B )", SwapVfos(), "abswap"},
    {'6', "  6 -  VFO A > VFO B ( Copy Contents )", CopyAToB(), "atob"},
}};

void WriteMenu(Session& session) {
  Console& console = session.console();
  WriteTitleBox(console, kBlankTitle, "     VFO FUNTIONS     ", kBlankTitle);
  console.Locate(15, 31);
  console.PutText("Press ESC to Exit", true);
  if (VoiceOn(session)) PlayPrompt(console, "vfos");
  int row = kFirstMenuRow;
  for (const VfoAction& action : kVfoActions) {
    console.Locate(row++, kMenuCol);
    console.PutText(action.menu_text, true);
  }
}

}  // namespace

void VfoFunctions(Session& session) {
  Console& console = session.console();
  int graph_column = 0;
  ClearLowerArea(console, graph_column);
  WriteMenu(session);
  // A fresh state of its own, so the main screen's average and peak stay as they were.
  PollState poll;
  for (;;) {
    const Key key = PollForKey(session, poll, kMeterResetLimit);
    if (key == kEsc) break;
    const VfoAction* action = FindKeyRow(kVfoActions, key);
    // Any other key is passed over without a sound; the menu stays as it is.
    if (action == nullptr) continue;
    session.link().Send(action->frame);
    if (VoiceOn(session)) PlayPrompt(console, action->prompt);
  }
  ClearLowerArea(console, graph_column);
}

}  // namespace pelmo
