#include "link/sim_port.h"

#include <gtest/gtest.h>

#include "link/radio_link.h"
#include "tests/support/test_console.h"

namespace pelmo {
namespace {

// The simulated radio answers at once when unpaced, so these tests do not wait on the real clock.
constexpr SimPortOptions kUnpaced{.seed = 1, .paced = false};

TEST(SimPortTest, TheLinkReachesTheSimulatedRadioByName) {
  TestConsole t;
  RadioLink link(t.console, ComPorts{"sim", "/nonexistent/ttyS1", kUnpaced});
  link.OpenLink("1");
  EXPECT_TRUE(link.IdentifyRadio());
  link.Send(StatusRequest(kStatusBothVfos));
  EXPECT_EQ(link.ReadReply(32).size(), 32u);
  link.Send(ReadMeter());
  EXPECT_EQ(link.ReadReply(5).size(), 5u);
  link.CloseLink();
}

TEST(SimPortTest, NothingOwedReadsNothing) {
  SimPort port(kUnpaced);
  EXPECT_EQ(port.Describe(), "sim");
  uint8_t buffer[4];
  EXPECT_EQ(port.Read(buffer, 0), 0u);
  port.Write(FineStep(Direction::kUp));
  EXPECT_EQ(port.Read(buffer, 0), 0u) << "a fine step has no reply";
}

}  // namespace
}  // namespace pelmo
