#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/command_set.h"
#include "link/radio_link.h"
#include "link/station.h"
#include "tests/support/scripted_radio.h"
#include "tests/support/test_console.h"

namespace pelmo {

// What the sharing endpoints' tests stand on: an identified radio on the scripted line, on the
// fake clock, polled as the program's status loop polls it.
class PolledRadioTest : public ::testing::Test {
 protected:
  PolledRadioTest() {
    link.OpenLink("1");
    link.IdentifyRadio();
  }

  // One pass of a polling loop: both VFOs and the flags, as the program's status poll reads them.
  void Poll() {
    link.Send(StatusRequest(kStatusBothVfos));
    link.ReadReply(16);
    link.ReadReply(16);
    link.Send(ReadFlags());
    link.ReadReply(5);
  }
  // The transmit frames the radio heard, in order, as "00 00 00 01 0F".
  std::vector<std::string> TransmitFrames() const {
    std::vector<std::string> transmit;
    for (const Frame& frame : radio.FramesWithOpcode(opcode::kTransmit)) {
      transmit.push_back(FrameText(frame));
    }
    return transmit;
  }
  std::vector<std::string> FramesSince(size_t first) const {
    const std::vector<std::string> all = radio.FramesText();
    return {all.begin() + static_cast<long>(first), all.end()};
  }

  TestConsole t;
  ScriptedRadio radio{&t.clock};
  RadioLink link{t.console, ComPorts{}, radio.Opener()};
  Station station{t.console, link};
};

}  // namespace pelmo
