#include "memory/memory_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "device/ega_colours.h"
#include "link/command_set.h"
#include "memory/memory_view.h"
#include "tests/memory/memory_fixture.h"

namespace pelmo {
namespace {

const std::string kEsc = "\x1b";
const std::string kScanLine = "> Scanning Radio Memory - Press ESC to End - Space to Pause < ";
const std::string kPauseLine = "> Scanning Radio Memory - Press ESC to End - Space to Cont. < ";
constexpr ScriptedRadio::RecordFields kData = {.freq_10hz = 1'425'000, .mode = 1};
constexpr ScriptedRadio::RecordFields kSkipped = {.freq_10hz = 705'000, .mode = 0, .skip = 129};

// A memory scan on the bench, the keys pressed at the moments the radio sees given frames.
class ScanBench {
 public:
  ScanBench() {
    ScriptedRadio& radio = m.s.radio;
    radio.SetResponder([this, &radio](const Frame& frame) {
      if (frame[4] == opcode::kDialLock) ++locks;
      if (frame[4] == opcode::kReadMeter) ++polls_since_lock;
      if (frame[4] == opcode::kDialLock) polls_since_lock = 0;
      if (on_frame) on_frame(frame);
      return radio.DefaultReply(frame);
    });
  }

  // A key that the next look at the keyboard finds.
  void PressNow(char key) { m.s.t.frontend.PushAt(m.s.t.clock.MonotonicSeconds(), CharKey(key)); }
  // ESC as the scan reaches its n-th dwell.
  void EscAtLock(int n) {
    on_frame = [this, n](const Frame& frame) {
      if (frame[4] == opcode::kDialLock && locks == n) PressNow(kEsc[0]);
    };
  }
  void Scan() { StartMemoryScan(memory); }

  // The scan as the radio saw it: "show N" when channel N's record is asked for, "lock",
  // "recall N", and "N passes" for the poll passes between them.
  std::vector<std::string> Story() const {
    std::vector<std::string> story;
    int passes = 0;
    const auto end_passes = [&] {
      if (passes > 0) story.push_back(std::to_string(passes) + " passes");
      passes = 0;
    };
    for (const auto& sent : m.s.radio.frames()) {
      const Frame& frame = sent.bytes;
      if (frame[4] == opcode::kReadMeter) {
        ++passes;
      } else if (MemoryFixture::IsChannelRequest(frame)) {
        end_passes();
        story.push_back("show " + std::to_string(frame[0]));
      } else if (frame[4] == opcode::kDialLock) {
        end_passes();
        // The main dial, locked.
        story.push_back(frame == Frame{0, 0, 0, 1, opcode::kDialLock} ? "lock" : FrameText(frame));
      } else if (frame[4] == opcode::kRecallMemory) {
        end_passes();
        story.push_back("recall " + std::to_string(frame[3]));
      }
    }
    end_passes();
    return story;
  }

  MemoryFixture m;
  MemoryState memory{m.s.session};
  std::function<void(const Frame&)> on_frame;
  int locks = 0;
  int polls_since_lock = 0;
};

std::vector<std::string> Shows(int first, int last) {
  std::vector<std::string> out;
  for (int channel = first; channel <= last; ++channel) {
    out.push_back("show " + std::to_string(channel));
  }
  return out;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(MemoryScan, PreviewsEachChannelThroughADwellAndRecallsItAtItsEnd) {
  ScanBench b;
  b.m.SetChannel(1, kData);
  b.m.SetChannel(2, kData);
  b.m.SetChannel(5, kSkipped);
  b.m.SetChannel(6, kData);
  b.EscAtLock(3);
  std::string header_at_second_lock;
  std::string skip_field_before_six;
  std::string header_before_six;
  const auto esc_at_third = b.on_frame;
  b.on_frame = [&](const Frame& frame) {
    esc_at_third(frame);
    if (frame[4] == opcode::kDialLock && b.locks == 2)
      header_at_second_lock = b.m.TextAt(16, 52, 24);
    if (MemoryFixture::IsChannelRequest(frame) && frame[0] == 6) {
      skip_field_before_six = b.m.TextAt(17, 40, 4);
      header_before_six = b.m.TextAt(16, 52, 13);
    }
  };
  b.Scan();
  // The first dwell is 6 passes, the others 50; channel 2 is previewed while the radio listens
  // on channel 1. Empty channels 3 and 4 and channel 5 marked SKIP take no dwell.
  EXPECT_EQ(b.Story(),
            (std::vector<std::string>{"show 1", "lock", "6 passes", "recall 1", "show 2", "lock",
                                      "50 passes", "recall 2", "show 3", "show 4", "show 5",
                                      "show 6", "lock", "1 passes"}));
  EXPECT_EQ(header_at_second_lock, "< Next CH  2 " + std::string(11, ' '));
  // Channel 5's data and SKIP stayed on the screen while channel 6 was asked for.
  EXPECT_EQ(skip_field_before_six, "SKIP");
  EXPECT_EQ(header_before_six, "< Next CH  6 ");
  EXPECT_EQ(b.m.TextAt(22, 10, kScanLine.size()), kScanLine);
  EXPECT_EQ(b.m.TextAt(15, 3, 12), " MEM Freq = ");
  EXPECT_EQ(b.m.Beeps(), 0);
}

TEST(MemoryScan, ChannelOneFollowsChannel99) {
  ScanBench b;
  b.m.SetChannel(1, kData);
  b.m.SetChannel(99, kData);
  b.EscAtLock(3);
  b.Scan();
  EXPECT_EQ(b.Story(), Joined({{"show 1", "lock", "6 passes", "recall 1"},
                               Shows(2, 99),
                               {"lock", "50 passes", "recall 99", "show 1", "lock", "1 passes"}}));
}

TEST(MemoryScan, SpacePausesTheDwellAndSpaceAgainEndsItSixPassesLater) {
  ScanBench b;
  b.m.SetChannel(1, kData);
  b.m.SetChannel(2, kData);
  std::vector<std::string> pause_lines;
  std::vector<int> outline_colours;
  b.on_frame = [&](const Frame& frame) {
    if (frame[4] == opcode::kDialLock && b.locks == 2) b.PressNow(' ');
    if (frame[4] == opcode::kDialLock && b.locks == 3) b.PressNow(kEsc[0]);
    if (b.locks != 2 || frame[4] != opcode::kReadMeter) return;
    if (b.polls_since_lock >= 2 && b.polls_since_lock <= 12) {
      pause_lines.push_back(b.m.TextAt(22, 10, kPauseLine.size()));
      outline_colours.push_back(b.m.s.t.console.screen().PixelAt(5, 19));
    }
    if (b.polls_since_lock == 12) b.PressNow(' ');
  };
  b.Scan();
  // The pass that read Space, eleven paused, the one that read Space again, and six more.
  EXPECT_EQ(
      b.Story(),
      Joined({{"show 1", "lock", "6 passes", "recall 1", "show 2", "lock", "19 passes", "recall 2"},
              Shows(3, 99),
              {"show 1", "lock", "1 passes"}}));
  EXPECT_EQ(pause_lines, std::vector<std::string>(11, kPauseLine));
  // The outline blinks on through the pause.
  EXPECT_NE(std::find(outline_colours.begin(), outline_colours.end(), ega::kRed),
            outline_colours.end());
  EXPECT_NE(std::find(outline_colours.begin(), outline_colours.end(), ega::kLightRed),
            outline_colours.end());
  // The next channel step wrote the scan line again.
  EXPECT_EQ(b.m.TextAt(22, 10, kScanLine.size()), kScanLine);
}

TEST(MemoryScan, EscLeavesFromTheDwellAndFromThePause) {
  struct Case {
    const char* name;
    std::vector<char> keys;  // pressed at the first lock, then at the third poll after it
    int dwell_count;         // as the scan leaves it
  };
  const Case cases[] = {
      // ESC during a dwell leaves the count where it was: one pass after 44.
      {"dwell", {kEsc[0]}, 45},
      {"pause", {' ', kEsc[0]}, 0},
      // Other keys do nothing in the dwell nor in the pause.
      {"pause with other keys", {' ', 'x', kEsc[0]}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanBench b;
    b.m.SetChannel(1, kData);
    size_t next = 0;
    b.on_frame = [&](const Frame& frame) {
      const bool at_lock = frame[4] == opcode::kDialLock;
      const bool later = frame[4] == opcode::kReadMeter && b.polls_since_lock % 3 == 0;
      if (next < c.keys.size() && (at_lock || later)) b.PressNow(c.keys[next++]);
    };
    b.Scan();
    EXPECT_EQ(b.memory.dwell_count, c.dwell_count);
    EXPECT_EQ(b.m.s.radio.FramesWithOpcode(opcode::kRecallMemory).size(), 0u);
    EXPECT_EQ(b.m.s.t.frontend.keys_left(), 0u);
  }
}

TEST(MemoryScan, EndsWithABeepWhenNoChannelWouldEverDwell) {
  struct Case {
    const char* name;
    ScriptedRadio::RecordFields fields;  // of every channel
  };
  const Case cases[] = {
      {"all empty", {.byte1 = 255}},
      {"all SKIP", kSkipped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanBench b;
    for (int channel = 1; channel <= 99; ++channel) b.m.SetChannel(channel, c.fields);
    b.Scan();
    // One round of channel steps, without a key poll, a lock or a recall.
    EXPECT_EQ(b.Story(), Shows(1, 99));
    EXPECT_EQ(b.m.Beeps(), 1);
  }
}

TEST(MemoryScan, AfterEndingOnItsOwnTheMenuTakesKeysAgain) {
  MemoryFixture m;
  m.RunMenu("*g7\r" + kEsc);
  std::vector<int> expected;
  for (int channel = 1; channel <= 99; ++channel) expected.push_back(channel);
  EXPECT_EQ(m.ChannelsRequested(), expected);
  EXPECT_EQ(m.Beeps(), 1);
  EXPECT_EQ(m.Commands(),
            (std::vector<std::string>{kMenuFrame, kMenuFrame, "00 00 00 07 02", kMenuFrame}));
}

TEST(MemoryScan, EscInThePauseGoesBackToTheMenuWithTheOutlineRedAgain) {
  ScanBench b;
  b.m.SetChannel(1, kData);
  std::vector<int> outline_in_pause;
  int outline_in_menu = -1;
  b.on_frame = [&](const Frame& frame) {
    const ScreenModel& screen = b.m.s.t.console.screen();
    if (frame[4] == opcode::kDialLock) b.PressNow(' ');
    if (b.locks == 1 && frame[4] == opcode::kReadMeter && b.polls_since_lock <= 8) {
      outline_in_pause.push_back(screen.PixelAt(5, 19));
      if (b.polls_since_lock == 8) b.PressNow(kEsc[0]);
    }
    // Back in the menu after the scan: ESC leaves it.
    if (b.locks == 1 && outline_in_menu < 0 && b.m.TextAt(15, 24, 14) == " G  - Go to Me") {
      outline_in_menu = screen.PixelAt(5, 19);
      b.PressNow(kEsc[0]);
    }
  };
  b.m.RunMenu("*");
  EXPECT_EQ(outline_in_menu, ega::kRed);
  EXPECT_NE(std::find(outline_in_pause.begin(), outline_in_pause.end(), ega::kLightRed),
            outline_in_pause.end());
  EXPECT_EQ(b.m.Commands(), (std::vector<std::string>{kMenuFrame, "00 00 00 01 04", kMenuFrame}));
}

TEST(MemoryScan, StarInTheViewScansFromChannelOne) {
  ScanBench b;
  b.m.SetChannel(1, kData);
  b.m.SetChannel(50, kData);
  b.EscAtLock(1);
  b.memory.current_channel = 50;
  DrawMemoryDataBox(b.m.s.t.console);
  b.PressNow('*');
  MemoryView(b.memory);
  EXPECT_EQ(b.Story(),
            (std::vector<std::string>{"show 50", "1 passes", "show 1", "lock", "1 passes"}));
  EXPECT_EQ(b.memory.memory_op, MemoryOp::kScan);
  EXPECT_EQ(b.memory.current_channel, 2);
  EXPECT_EQ(b.memory.dwell_count, 45);
}

}  // namespace
}  // namespace pelmo
