#include "operator/bandpass_filter.h"

#include <array>
#include <optional>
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

// The peak of a poll here is always the current reading: the menu has no average to keep.
constexpr double kMeterResetLimit = 0;
constexpr int kMenuRow = 17;
constexpr int kMenuCol = 33;

struct FilterKeyRow {
  char key;
  std::string_view menu_text;
  Bandwidth bandwidth;
  std::string_view prompt;
};

// The four filters the radio switches between; the 6.0 kHz AM filter is not offered here.
constexpr std::array<FilterKeyRow, 4> kFilterKeys = {{
    {'1', " 2.4   -    1  ", Bandwidth::k2400Hz, "1bw"},
    {'2', " 2.0   -    2  ", Bandwidth::k2000Hz, "2bw"},
    {'3', " 500   -    3  ", Bandwidth::k500Hz, "3bw"},
    {'4', " 250   -    4  ", Bandwidth::k250Hz, "4bw"},
}};

// Nothing when the operator leaves with ESC. A wrong key beeps and the question comes again.
std::optional<Vfo> AskForVfo(Session& session, PollState& poll) {
  Console& console = session.console();
  for (;;) {
    console.WriteAt(15, 23, " Main or Sub VFO ( Press M or S )");
    const Key key = PollForKey(session, poll, kMeterResetLimit);
    if (key == kEsc) return std::nullopt;
    if (key == 'M' || key == 'm') return Vfo::kMain;
    if (key == 'S' || key == 's') return Vfo::kSub;
    console.Beep();
  }
}

void WriteFilterMenu(Console& console) {
  console.WriteAt(kMenuRow, kMenuCol, "Filter -  Press");
  int row = kMenuRow;
  for (const FilterKeyRow& filter : kFilterKeys) console.WriteAt(++row, kMenuCol, filter.menu_text);
}

// Sends the chosen filter, or nothing on ESC. A wrong key beeps and the menu comes again.
void ChooseFilter(Session& session, PollState& poll, Vfo vfo) {
  Console& console = session.console();
  for (;;) {
    WriteFilterMenu(console);
    const Key key = PollForKey(session, poll, kMeterResetLimit);
    if (key == kEsc) return;
    if (const FilterKeyRow* row = FindKeyRow(kFilterKeys, key)) {
      session.link().Send(SetBandwidth(BandwidthCode(row->bandwidth, vfo)));
      if (VoiceOn(session)) PlayPrompt(console, row->prompt);
      return;
    }
    console.Beep();
  }
}

}  // namespace

void BandpassFilter(Session& session) {
  Console& console = session.console();
  // Fresh on every call, so the main screen's average, peak and pass rhythm go on undisturbed.
  PollState poll;
  // The menu's own column counter: the main loop sets its S-graph column itself afterwards.
  int graph_column = 0;
  ClearLowerArea(console, graph_column);
  WriteTitleBox(console, kBlankTitle, "      BANDWIDTH       ", kBlankTitle);
  console.WriteAt(13, 31, "Press ESC to Exit");
  if (VoiceOn(session)) PlayPrompt(console, "bandws");
  if (const std::optional<Vfo> vfo = AskForVfo(session, poll)) ChooseFilter(session, poll, *vfo);
  ClearLowerArea(console, graph_column);
}

}  // namespace pelmo
