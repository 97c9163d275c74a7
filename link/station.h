#pragma once

#include "device/console.h"
#include "link/radio_link.h"

namespace pelmo {

// The PC and the radio link that every function of the program works with.
struct Station {
  Console& console;
  RadioLink& link;
};

}  // namespace pelmo
