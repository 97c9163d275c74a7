#include "operator/tuner_wait.h"

#include <string_view>

#include "link/command_set.h"

namespace pelmo {

namespace {

constexpr int kLineRow = 25;
constexpr long kKeyWaitPasses = 200000;
// How finely the key wait looks at the keyboard.
constexpr long kKeySlicePasses = 1000;
constexpr std::string_view kKeyLine = "                       Press Any Key When Tuner is Done  ";

// The radio's tuner needs this long before anything else is asked of it. The scan's line is a
// column shorter than the main screen's.
struct BusyWait {
  std::string_view line;
  long passes;
};

constexpr BusyWait kMainScreenWait{
    "                       You Must Wait Till Tuner is Done                       ", 250000};
constexpr BusyWait kScanWait{
    "                       You Must Wait Till Tuner is Done                      ", 350000};

}  // namespace

void TunerStartAndWait(Station& station, TunerCaller caller) {
  Console& console = station.console;
  const BusyWait& busy = caller == TunerCaller::kScan ? kScanWait : kMainScreenWait;
  station.link.Send(TunerStart());
  console.WriteAt(kLineRow, 1, busy.line);
  console.Pause(busy.passes);
  console.WriteAt(kLineRow, 1, kKeyLine);
  for (long passes = 0; passes < kKeyWaitPasses; passes += kKeySlicePasses) {
    if (!console.PollKey().empty()) return;
    console.Pause(kKeySlicePasses);
  }
}

}  // namespace pelmo
