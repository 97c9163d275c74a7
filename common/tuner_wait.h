#pragma once

#include "link/station.h"

namespace pelmo {

// Where the tuner is started from: the main screen's T key, or the T key of the scan's wait
// screen, which has just stepped the radio and so gives the tuner longer.
enum class TunerCaller { kMainScreen, kScan };

// Starts the radio's tuner (command 0x82) and waits for it on row 25: "You Must Wait Till Tuner
// is Done" through a fixed wait that no key cuts short (keys pressed meanwhile stay in the
// buffer), then "Press Any Key When Tuner is Done" until a key comes (and is taken, with no other
// effect) or the wait runs out. Nothing is polled meanwhile; the row's text stays.
void TunerStartAndWait(Station& station, TunerCaller caller);

}  // namespace pelmo
