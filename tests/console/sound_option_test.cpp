#include "console/sound_option.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

TEST(SoundCycle, StepsThroughTheOptionsWithTheirSignals) {
  struct Case {
    int from;
    std::string config_voice;
    int to;
    std::vector<int> tones_hz;
    bool spoken;
  };
  // Falling tones announce mode 1 and rising ones mode 0. Mode 2 is reached only from 1 with "Y",
  // and is announced by voice without tones.
  const Case cases[] = {
      {0, "N", 1, {1400, 1000}, false},
      {1, "N", 0, {1000, 1400}, false},
      {1, "y", 0, {1000, 1400}, false},  // only an upper-case Y allows the voice
      {1, "Y", 2, {}, true},
      {2, "Y", 0, {1000, 1400}, false},
  };
  for (const Case& c : cases) {
    TestConsole t;
    std::vector<std::string> commands;
    t.console.RegisterBuiltinCommand("vplay", [&](std::span<const std::string> args) {
      std::string line;
      // The arguments include the command's own name, so joining them with blanks gives back the
      // whole line.
      for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
      commands.push_back(line);
      return 0;
    });
    int sound_mode = c.from;
    SoundCycle(t.console, sound_mode, c.config_voice);
    EXPECT_EQ(sound_mode, c.to) << c.from << c.config_voice;
    std::vector<int> tones;
    for (const auto& tone : t.speaker.tones_only()) tones.push_back(tone.hz);
    EXPECT_EQ(tones, c.tones_hz) << c.from << c.config_voice;
    EXPECT_EQ(commands,
              c.spoken ? std::vector<std::string>{"vplay voice /q"} : std::vector<std::string>{})
        << c.from << c.config_voice;
  }
}

TEST(SoundCycle, SwitchingToBeepEndsOnALongerTone) {
  TestConsole t;
  int sound_mode = 0;
  SoundCycle(t.console, sound_mode, "N");
  const auto tones = t.speaker.tones_only();
  // Stops the test here if a tone is missing, since both are indexed below.
  ASSERT_EQ(tones.size(), 2u);
  // 4 / 18.2 is about 0.22 seconds.
  EXPECT_NEAR(tones[1].duration_s, 4 / 18.2, 1e-9);
  // A short gap between the two tones.
  EXPECT_GT(tones[1].start_s - (tones[0].start_s + tones[0].duration_s), 0.02);
}

TEST(SoundLetter, OneLetterPerOption) {
  EXPECT_EQ(SoundLetter(0), 'O');
  EXPECT_EQ(SoundLetter(1), 'B');
  EXPECT_EQ(SoundLetter(2), 'V');
}

}  // namespace
}  // namespace pelmo
