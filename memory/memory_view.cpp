#include "memory/memory_view.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/key_table.h"
#include "common/shadowed_box.h"
#include "device/ega_colours.h"
#include "device/key_press.h"
#include "device/number_text.h"
#include "link/command_set.h"
#include "link/status_decoding.h"
#include "memory/memory_record.h"
#include "memory/memory_scan.h"
#include "operator/clear_lower_area.h"

namespace pelmo {

namespace {

// The data box, as large as the main screen's VFO boxes.
constexpr BoxPlace kDataBox{5, 189, 375, 58};

constexpr int kFreqRow = 15;
constexpr int kFreqCol = 15;
constexpr int kModeCol = 33;
constexpr int kFilterCol = 38;
constexpr int kSwitchRow = 17;
constexpr int kSwitchCol = 3;
constexpr int kOffsetCol = 25;
constexpr int kSkipCol = 40;

// What an empty channel leaves in each field: the mode blanks take the filter text too, and the
// frequency blanks start one column early, on the label's trailing blank.
struct BlankField {
  int row;
  int col;
  int width;
};
constexpr std::array<BlankField, 5> kEmptyChannelBlanks = {{
    {kFreqRow, kModeCol, 14},
    {kSwitchRow, kSwitchCol, 10},
    {kSwitchRow, kOffsetCol, 7},
    {kFreqRow, 14, 10},
    {kSwitchRow, kSkipCol, 5},
}};

constexpr std::string_view kBlankMarker = " (BLANK)";
// Wider than the blank marker: it rubs out the marker and what a longer channel number left.
constexpr std::string_view kDataMarker = "           ";

struct HelpRow {
  int row;
  int col;
  std::string_view text;
};
constexpr std::array<HelpRow, 4> kViewHelp = {{
    {20, 3, "+ - = Change Mem View  UP or DWN 1 CH    W = Write MAIN Display to this Mem"},
    {21, 3, " G  = Go to This Mem on Main             S = Toggle SKIP/SCAN for this Mem"},
    {22, 3, " C  = Clear This Radio Memory            * = Scan Radio Memory "},
    {25, 24, " ESC = Return to Memory Menu"},
}};
constexpr int kHeaderRow = 16;
constexpr int kHeaderCol = 54;

void WriteEmptyChannel(Console& console) {
  for (const BlankField& field : kEmptyChannelBlanks) {
    console.WriteAt(field.row, field.col, std::string(static_cast<size_t>(field.width), ' '));
  }
}

// The channel's frequency as stored: its clarifier offset is shown beside it, never added.
void WriteChannelFields(MemoryState& memory, const MemoryChannelRecord& record) {
  Console& console = memory.console();
  const DecodedRecord decoded = DecodeRecord(record, StripForm::kMain);
  console.WriteAt(kSwitchRow, kSwitchCol, decoded.strip_text);
  console.WriteAt(kSwitchRow, kOffsetCol, OffsetText(decoded.offset_10hz));
  // The field text carries the MHz point over its third character, column 17.
  console.WriteAt(kFreqRow, kFreqCol, FrequencyFieldText(decoded.freq_10hz));
  // A mode byte the table does not know writes the mode shown before, if any.
  if (decoded.mode_text) memory.last_mode_text = decoded.mode_text;
  if (memory.last_mode_text) console.WriteAt(kFreqRow, kModeCol, *memory.last_mode_text);
  if (decoded.filter_text) console.WriteAt(kFreqRow, kFilterCol, *decoded.filter_text);
  console.WriteAt(kSwitchRow, kSkipCol, MarkedSkip(record) ? "SKIP" : "SCAN");
}

// ---- The view's keys ----

// What the view does after a key: ask the radio for the channel again, wait for another key, or
// go back to the memory menu.
enum class ViewNext { kShowAgain, kWaitAgain, kLeave };

using ViewAction = ViewNext (*)(MemoryState& memory, const ChannelShown& shown);

ViewNext NextChannel(MemoryState& memory, const ChannelShown&) {
  memory.current_channel =
      memory.current_channel >= kMemoryChannels ? 1 : memory.current_channel + 1;
  return ViewNext::kShowAgain;
}

// Below 1 wraps to 99, also from channel 00 of the entry.
ViewNext PreviousChannel(MemoryState& memory, const ChannelShown&) {
  memory.current_channel =
      memory.current_channel <= 1 ? kMemoryChannels : memory.current_channel - 1;
  return ViewNext::kShowAgain;
}

// An empty channel has no skip mark of its own to turn over, so nothing goes to the radio.
ViewNext ToggleSkip(MemoryState& memory, const ChannelShown& shown) {
  if (shown.empty || !memory.skip_mark) return ViewNext::kWaitAgain;
  const bool skip = !IsSkipMark(*memory.skip_mark);
  memory.link().Send(MemorySkip(memory.current_channel, skip));
  return ViewNext::kShowAgain;
}

// The view stays as it is: the main VFO's new frequency shows in the status area.
ViewNext GoToChannel(MemoryState& memory, const ChannelShown&) {
  memory.link().Send(RecallMemory(memory.current_channel));
  return ViewNext::kWaitAgain;
}

ViewNext StoreMainVfo(MemoryState& memory, const ChannelShown&) {
  memory.link().Send(StoreMemory(memory.current_channel));
  return ViewNext::kShowAgain;
}

ViewNext ClearChannel(MemoryState& memory, const ChannelShown&) {
  memory.link().Send(ClearMemory(memory.current_channel));
  return ViewNext::kShowAgain;
}

ViewNext ScanMemories(MemoryState& memory, const ChannelShown&) {
  StartMemoryScan(memory);
  return ViewNext::kLeave;
}

ViewNext BackToMenu(MemoryState&, const ChannelShown&) { return ViewNext::kLeave; }

struct ViewKey {
  Key key;
  Key other_case;
  ViewAction action;
};

// Every other key, "=" of the help line included, is passed over.
constexpr std::array<ViewKey, 8> kViewKeys = {{
    {kEsc, kEsc, BackToMenu},
    {'+', '+', NextChannel},
    {'-', '-', PreviousChannel},
    {'S', 's', ToggleSkip},
    {'G', 'g', GoToChannel},
    {'W', 'w', StoreMainVfo},
    {'C', 'c', ClearChannel},
    {'*', '*', ScanMemories},
}};

ViewNext ActOnKey(MemoryState& memory, const ChannelShown& shown, Key key) {
  const ViewKey* row = FindKeyRow(kViewKeys, key);
  return row == nullptr ? ViewNext::kWaitAgain : row->action(memory, shown);
}

// The channel as the radio holds it now, its header and the key help.
ChannelShown ShowViewedChannel(MemoryState& memory) {
  Console& console = memory.console();
  const ChannelShown shown = ShowMemoryChannel(memory, false);
  console.WriteAt(kHeaderRow, kHeaderCol,
                  "Viewing CH " + NumberText(memory.current_channel) + memory.blank_marker);
  console.SetColor(ega::kWhite, ega::kBlue);
  for (const HelpRow& help : kViewHelp) console.WriteAt(help.row, help.col, help.text);
  return shown;
}

}  // namespace

ChannelShown ShowMemoryChannel(MemoryState& memory, bool scanning) {
  const MemoryChannelRecord record = ReadChannelRecord(memory.link(), memory.current_channel);
  if (EmptyOnTheRadio(record)) {
    if (!scanning) {
      memory.blank_marker = kBlankMarker;
      WriteEmptyChannel(memory.console());
    }
    return {.empty = true, .marked_skip = false};
  }
  memory.blank_marker = kDataMarker;
  WriteChannelFields(memory, record);
  memory.skip_mark = SkipMarkByte(record);
  return {.empty = false, .marked_skip = MarkedSkip(record)};
}

void DrawMemoryDataBox(Console& console) {
  DrawShadowedBox(console, kDataBox);
  console.SetColor(ega::kYellow, ega::kBlue);
  console.WriteAt(kFreqRow, 3, " MEM Freq = ");
  console.WriteAt(kFreqRow, 26, "Mode =");
  console.WriteAt(kSwitchRow, 14, "Clar OS =");
  console.SetColor(ega::kWhite, ega::kBlue);
}

void MemoryView(MemoryState& memory) {
  for (;;) {
    const ChannelShown shown = ShowViewedChannel(memory);
    ViewNext next = ViewNext::kWaitAgain;
    while (next == ViewNext::kWaitAgain) next = ActOnKey(memory, shown, WaitForMemoryKey(memory));
    if (next == ViewNext::kLeave) return;
  }
}

}  // namespace pelmo
