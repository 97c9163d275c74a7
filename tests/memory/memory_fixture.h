#pragma once

// The memory functions on a test fixture: a station with a scripted radio on a blank main screen,
// keys typed at the program's pace, every screen the functions waited on kept, and the frames
// they sent read back as a story.
//
//   MemoryFixture m;
//   m.SetChannel(7, {.freq_10hz = 1'425'000, .mode = 1});
//   m.RunMenu("v07\r\x1b\x1b");
//   EXPECT_TRUE(m.Seen(16, 54, "Viewing CH  7 "));
//   EXPECT_EQ(m.ChannelsRequested(), std::vector<int>{7});

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "link/command_set.h"
#include "memory/memory_functions.h"
#include "memory/memory_state.h"
#include "tests/support/scripted_radio.h"
#include "tests/support/station_fixture.h"

namespace pelmo {

class MemoryFixture {
 public:
  // Keys come this far apart, slower than the program takes them: the PC's type-ahead buffer
  // holds only 16.
  static constexpr double kKeyGapS = 0.5;

  MemoryFixture() {
    s.OpenLinkOnBlankScreen();
    s.session.settings.meter_reset_limit = 30;
    s.probe = [this] { Look(); };
  }

  void SetChannel(int channel, const ScriptedRadio::RecordFields& fields) {
    s.radio.state().memories[channel] = ScriptedRadio::MakeRecord(fields);
  }

  // Schedules the keys one by one after those typed before.
  void Type(std::string_view keys) {
    for (const char key : keys) {
      next_key_s_ += kKeyGapS;
      s.t.frontend.PushAt(next_key_s_, CharKey(key));
    }
  }
  void RunMenu(std::string_view keys) {
    Type(keys);
    MemoryFunctions(s.session);
  }

  // Whether `text` stood at (row, col) on any screen seen while the functions polled.
  bool Seen(int row, int col, std::string_view text) const {
    for (const auto& screen : screens) {
      if (screen[row - 1].compare(col - 1, text.size(), text) == 0) return true;
    }
    return false;
  }
  std::string TextAt(int row, int col, size_t width) const {
    return s.t.Row(row).substr(col - 1, width);
  }
  int Beeps() const { return s.t.speaker.beeps(); }

  // The channels whose records were asked for, in order.
  std::vector<int> ChannelsRequested() const {
    std::vector<int> out;
    for (const auto& sent : s.radio.frames()) {
      if (IsChannelRequest(sent.bytes)) out.push_back(sent.bytes[0]);
    }
    return out;
  }
  // The frames that act on the radio: no polls, no channel requests.
  std::vector<std::string> Commands() const { return s.FramesWithoutPolls(); }

  static bool IsChannelRequest(const Frame& frame) {
    return frame[4] == opcode::kStatusUpdate && frame[3] == kStatusChannelRecord;
  }

  StationFixture s;
  std::vector<std::array<std::string, 25>> screens;

 private:
  void Look() {
    std::array<std::string, 25> screen;
    for (int row = 1; row <= 25; ++row) screen[row - 1] = s.t.Row(row);
    if (screens.empty() || screens.back() != screen) screens.push_back(screen);
  }

  double next_key_s_ = 0;
};

// The menu's frame, sent each time the menu is shown.
inline const std::string kMenuFrame = "00 00 00 01 81";

}  // namespace pelmo
