#include "common/tuner_wait.h"

#include <chrono>
#include <string_view>

#include "device/console.h"
#include "link/command_set.h"

namespace pelmo {

namespace {

constexpr int kLineRow = 25;
constexpr auto kKeyWait = EmptyCount(200000);
// How finely the key wait looks at the keyboard.
constexpr auto kKeySlice = EmptyCount(1000);
constexpr std::string_view kKeyLine = "                       Press Any Key When Tuner is Done  ";

// The radio's tuner needs this long before anything else is asked of it. The scan's line is a
// column shorter than the main screen's.
struct BusyWait {
  std::string_view line;
  std::chrono::microseconds pause;
};

constexpr BusyWait kMainScreenWait{
    "                       You Must Wait Till Tuner is Done                       ",
    EmptyCount(250000)};
constexpr BusyWait kScanWait{
    "                       You Must Wait Till Tuner is Done                      ",
    EmptyCount(350000)};

}  // namespace

void TunerStartAndWait(Station& station, TunerCaller caller) {
  Console& console = station.console;
  const BusyWait& busy = caller == TunerCaller::kScan ? kScanWait : kMainScreenWait;
  station.link.Send(TunerStart());
  console.WriteAt(kLineRow, 1, busy.line);
  console.Pause(busy.pause);
  console.WriteAt(kLineRow, 1, kKeyLine);
  for (std::chrono::microseconds waited{0}; waited < kKeyWait; waited += kKeySlice) {
    if (console.PollKey()) return;
    console.Pause(kKeySlice);
  }
}

}  // namespace pelmo
