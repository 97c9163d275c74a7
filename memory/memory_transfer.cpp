#include "memory/memory_transfer.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "common/elapsed_time.h"
#include "device/ega_colours.h"
#include "device/key_press.h"
#include "device/number_text.h"
#include "link/command_set.h"
#include "memory/memory_file.h"
#include "memory/vfo_load.h"
#include "operator/clear_lower_area.h"
#include "operator/transmit_toggle.h"

namespace pelmo {

namespace {

constexpr int kMessageRow = 20;
constexpr int kMessageColumn = 25;
constexpr std::string_view kWaitMessage = "************ WAIT ************";
constexpr std::string_view kDoneMessage = "************ DONE ************";
// How long the closing messages stand: long enough to be read.
constexpr auto kSaveDonePause = EmptyCount(100000);
constexpr auto kProgramDonePause = EmptyCount(155000);
// After each channel write the radio is given a moment before the next command.
constexpr auto kAfterWritePause = EmptyCount(100);
// Byte 4 of the memory-functions command before each channel is programmed.
constexpr uint8_t kMemoryFunctionsReset = 0;

// The scan from a file stays this long on each record, pauses included.
constexpr double kDwellSeconds = 8.0;
constexpr std::string_view kPauseHelp = "Press Space to Pause or ESC to Return to Mem Menu";
constexpr std::string_view kContinueHelp = "Press Space to Cont. or ESC to Return to Mem Menu";
constexpr int kHelpRow = 23;
constexpr int kHelpColumn = 16;
constexpr int kChannelRow = 19;
constexpr int kChannelColumn = 49;

// The records programming takes, in file order up to the first one for channel 99. The reader
// checks each, so a file that is short, holds a text or a value no frame can carry fails here,
// before the radio was sent anything.
std::vector<MemoryFileRecord> RecordsToProgram(Console& console, const std::string& name) {
  MemoryRecordReader reader = ReadMemoryFile(console, name);
  std::vector<MemoryFileRecord> records;
  do {
    records.push_back(reader.Next());
  } while (records.back().channel < kMemoryChannels);
  return records;
}

// Step-key presses wait while this lives: a step sent between setting the main VFO and storing
// it would put the channel somewhere else than the file says. Released on every way out.
class StepKeysHeld {
 public:
  explicit StepKeysHeld(Console& console) : console_(console) { console_.HoldKeyEvents(); }
  ~StepKeysHeld() { console_.ReleaseKeyEvents(); }
  StepKeysHeld(const StepKeysHeld&) = delete;
  StepKeysHeld& operator=(const StepKeysHeld&) = delete;

 private:
  Console& console_;
};

void ProgramChannel(MemoryState& memory, const MemoryFileRecord& entry) {
  RadioLink& link = memory.link();
  UnkeyBeforeTuning(memory.session.station, memory.session.settings.sound_mode);
  link.Send(MemoryFunctions(kMemoryFunctionsReset));
  if (EmptyInTheFile(entry.record)) {
    link.Send(ClearMemory(entry.channel));
    return;
  }
  LoadRecordIntoVfo(memory.session, entry.record, Vfo::kMain);
  link.Send(StoreMemory(entry.channel));
  // The radio is given its moment after the write itself has reached it.
  link.WaitUntilSent();
  memory.console().Pause(kAfterWritePause);
  if (MarkedSkip(entry.record)) link.Send(MemorySkip(entry.channel, true));
}

enum class DwellEnd { kTimeUp, kEscape };

void BlinkSubVfoOutline(MemoryState& memory) {
  DrawSubVfoOutline(memory.console(), NextBlinkColour(memory.memory_blink_count));
}

// Space stopped the dwell: blinking and polling go on until Space again (kTimeUp: carry on)
// or ESC.
DwellEnd PauseDwell(MemoryState& memory) {
  Console& console = memory.console();
  console.WriteAt(kHelpRow, kHelpColumn, kContinueHelp);
  for (;;) {
    const std::optional<Key> key = console.PollKey();
    MemoryPollPass(memory);
    BlinkSubVfoOutline(memory);
    if (key == kEsc) return DwellEnd::kEscape;
    if (key == ' ') return DwellEnd::kTimeUp;
  }
}

// The sub VFO holds one record for eight seconds by the PC's clock, which restarts at midnight;
// the time of a pause counts, so a long pause ends the dwell as soon as it is over.
DwellEnd Dwell(MemoryState& memory) {
  Console& console = memory.console();
  const double start_s = console.SecondsSinceMidnight();
  for (;;) {
    BlinkSubVfoOutline(memory);
    MemoryPollPass(memory);
    const std::optional<Key> key = console.PollKey();
    if (key == kEsc) return DwellEnd::kEscape;
    if (key == ' ' && PauseDwell(memory) == DwellEnd::kEscape) return DwellEnd::kEscape;
    if (ElapsedSince(start_s, console.SecondsSinceMidnight()) >= kDwellSeconds) {
      return DwellEnd::kTimeUp;
    }
  }
}

enum class PassEnd { kAgain, kNoData, kEscape };

// One pass over the file, from dual receive on to the record for channel 99.
PassEnd ScanPass(MemoryState& memory, const std::string& name) {
  Console& console = memory.console();
  memory.link().Send(DualReceive(true));
  console.WriteAt(17, 19, "Scanning From File " + name + " To VFO B (SUB)");
  console.WriteAt(19, 28, "Sub = Mem File Chan # ");
  MemoryRecordReader reader = ReadMemoryFile(console, name);
  bool any_data = false;
  for (;;) {
    console.WriteAt(kHelpRow, kHelpColumn, kPauseHelp);
    // A bad record fails here, when the scan reaches it, for the error handler.
    const MemoryFileRecord entry = reader.Next();
    console.WriteAt(kChannelRow, kChannelColumn, NumberText(entry.channel) + "  ");
    if (!EmptyInTheFile(entry.record)) {
      any_data = true;
      UnkeyBeforeTuning(memory.session.station, memory.session.settings.sound_mode);
      LoadRecordIntoVfo(memory.session, entry.record, Vfo::kSub);
      if (Dwell(memory) == DwellEnd::kEscape) return PassEnd::kEscape;
    }
    if (entry.channel >= kMemoryChannels) return any_data ? PassEnd::kAgain : PassEnd::kNoData;
  }
}

}  // namespace

void SaveAllMemories(MemoryState& memory, const std::string& name) {
  Console& console = memory.console();
  // The lines go to a temporary file: should the radio stop answering, the old file stays.
  MemoryFileWriter writer(console, name);
  ClearLowerArea(console, memory.graph_x);
  console.WriteAt(kMessageRow, kMessageColumn, kWaitMessage);
  for (int channel = 1; channel <= kMemoryChannels; ++channel) {
    writer.Write(channel, ReadChannelRecord(memory.link(), channel));
  }
  writer.Commit();
  console.WriteAt(kMessageRow, kMessageColumn, kDoneMessage);
  console.Pause(kSaveDonePause);
}

void ProgramMemoriesFromFile(MemoryState& memory, const std::string& name) {
  const std::vector<MemoryFileRecord> records = RecordsToProgram(memory.console(), name);
  {
    const TuningLoop tuning(memory.link());
    const StepKeysHeld held(memory.console());
    for (const MemoryFileRecord& entry : records) ProgramChannel(memory, entry);
  }
  // An empty channel 99 ends the programming without the closing message.
  if (EmptyInTheFile(records.back().record)) return;
  Console& console = memory.console();
  ClearLowerArea(console, memory.graph_x);
  console.WriteAt(kMessageRow, kMessageColumn, kDoneMessage);
  console.Pause(kProgramDonePause);
}

void ScanFileToSub(MemoryState& memory, const std::string& name) {
  ClearLowerArea(memory.console(), memory.graph_x);
  const TuningLoop tuning(memory.link());
  for (;;) {
    switch (ScanPass(memory, name)) {
      case PassEnd::kAgain:
        continue;
      case PassEnd::kNoData:
        // Nothing in the file to tune: looping on would never look at the keyboard again.
        return;
      case PassEnd::kEscape:
        DrawSubVfoOutline(memory.console(), ega::kRed);
        return;
    }
  }
}

}  // namespace pelmo
