#pragma once

// A station on the test bench for the program's scenario tests: the test console, a scripted
// radio plugged into the radio link, and the program run until it ends.
//
//   StationFixture s;
//   s.WriteConfig("1");                 // VOLK.CFG for COM1
//   s.Type("\rQy");                     // Enter on the title, then quit at once
//   ProgramEnd end = s.RunProgram();
//   EXPECT_EQ(s.radio.FramesText()[1], "00 00 00 00 E8");

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/session.h"
#include "device/device_error.h"
#include "link/radio_link.h"
#include "link/station.h"
#include "program/startup.h"
#include "tests/support/scripted_radio.h"
#include "tests/support/test_console.h"

namespace pelmo {

// Thrown when a scenario runs on far longer than any of its waits could take, so that a
// mistake in a test or in the program fails the test instead of hanging it.
struct RunawayScenario {};

class StationFixture {
 public:
  static constexpr double kRunawaySeconds = 600;
  static constexpr int kRunawayReads = 1'000'000;

  StationFixture() : StationFixture(ComPorts{}) {}
  // With these COM ports, opened by `opener` (by default the scripted radio takes every name).
  explicit StationFixture(ComPorts ports, PortOpener opener = {})
      : link(t.console, std::move(ports), opener ? std::move(opener) : radio.Opener()) {
    // Each exchange takes its time on the line, so the main loop runs about five passes a
    // second of the fake clock, as it does against a real radio.
    radio.SetLinePaced(true);
    radio.OnRead([this] {
      if (t.clock.MonotonicSeconds() > kRunawaySeconds || radio.reads() > kRunawayReads) {
        throw RunawayScenario{};
      }
      if (probe) probe();
    });
  }

  // The radio's flags follow the transmit command, as a real radio's do, so that the status
  // update keeps the program's transmit state where the program put it.
  void FollowTransmit() {
    radio.SetResponder([this](const Frame& frame) {
      if (frame[4] == opcode::kTransmit) radio.state().flags[0] = frame[3] == 1 ? 0x80 : 0x00;
      return radio.DefaultReply(frame);
    });
  }

  // VOLK.CFG with this COM port and the other fields of a plain installation.
  void WriteConfig(const std::string& com_port, const std::string& meter_reset = "3",
                   const std::string& voice = "N") {
    t.WriteFile("VOLK.CFG",
                "\"" + com_port + "\",\"" + meter_reset + "\",\"" + voice + "\",\"N\"\r\n");
  }
  void Type(std::string_view keys) { t.frontend.PushText(keys); }
  // COM1 open on a blank main-screen background, for testing one function on its own.
  void OpenLinkOnBlankScreen() {
    link.OpenLink("1");
    t.BlankGraphicsScreen();
  }

  // Runs the program until it ends and returns how it ended.
  ProgramEnd RunProgram() {
    try {
      pelmo::RunProgram(station);
    } catch (const ProgramEnd& end) {
      return end;
    }
  }

  // The frames after the start command, that is everything the main loop and its keys sent,
  // without the poll requests (status 0x10, meter 0xF7, flags 0xFA).
  std::vector<std::string> CommandFrames() const {
    std::vector<std::string> out;
    bool started = false;
    for (const auto& sent : radio.frames()) {
      const uint8_t op = sent.bytes[4];
      if (op == opcode::kMainLoopStart) started = true;
      if (!started || IsPollRequest(op) || op == opcode::kMainLoopStart) continue;
      out.push_back(FrameText(sent.bytes));
    }
    return out;
  }

  // Every frame without the poll requests, for a function called on its own (no start command).
  std::vector<std::string> FramesWithoutPolls() const {
    std::vector<std::string> out;
    for (const auto& sent : radio.frames()) {
      if (!IsPollRequest(sent.bytes[4])) out.push_back(FrameText(sent.bytes));
    }
    return out;
  }

  // The requests of the polling (status 0x10, meter 0xF7, flags 0xFA).
  static bool IsPollRequest(uint8_t op) {
    return op == opcode::kStatusUpdate || op == opcode::kReadMeter || op == opcode::kReadFlags;
  }

  // Runs on every read of the radio's replies, that is during every poll: a look at the screen
  // as the user sees it while the program waits for keys.
  std::function<void()> probe;

  TestConsole t;
  ScriptedRadio radio{&t.clock};
  RadioLink link;
  Station station{t.console, link};
  // For calling one function on its own; RunProgram makes a session of its own.
  Session session{station};
};

}  // namespace pelmo
