/*
 * Checks the cycle of sound modes and the signal that goes with each change. SoundCycle takes the
 * current mode by reference, replaces it with the next one, and announces the change through the
 * console, either as tones on the speaker or as a vplay command. The configured voice text only
 * matters when leaving kBeep, where it decides between kVoice and kOff.
 */
#include "program/sound_option.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

constexpr SoundMode kOff = SoundMode::kOff;
constexpr SoundMode kBeep = SoundMode::kBeep;
constexpr SoundMode kVoice = SoundMode::kVoice;

TEST(SoundCycle, StepsThroughTheOptionsWithTheirSignals) {
  struct Case {
    SoundMode from;
    std::string config_voice;
    SoundMode to;
    std::vector<int> tones_hz;
    bool spoken;
  };
  // Reaching kBeep sounds 1400 then 1000 Hz, and reaching kOff sounds the same pair reversed.
  // Reaching kVoice sounds no tones and speaks instead.
  const Case cases[] = {
      {kOff, "N", kBeep, {1400, 1000}, false}, {kBeep, "N", kOff, {1000, 1400}, false},
      {kBeep, "y", kOff, {1000, 1400}, false},  // only an upper-case Y allows the voice
      {kBeep, "Y", kVoice, {}, true},          {kVoice, "Y", kOff, {1000, 1400}, false},
  };
  for (const Case& c : cases) {
    // A fresh console for each case keeps earlier tones out of the comparison.
    TestConsole t;
    std::vector<std::string> commands;
    // Stands in for the voice player and records its arguments joined by blanks. The command name
    // is itself the first argument, hence "vplay voice /q" below.
    t.console.RegisterBuiltinCommand("vplay", [&](std::span<const std::string> args) {
      std::string line;
      for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
      commands.push_back(line);
      return 0;
    });
    SoundMode sound_mode = c.from;
    SoundCycle(t.console, sound_mode, c.config_voice);
    SCOPED_TRACE(testing::Message() << "from " << static_cast<int>(c.from) << c.config_voice);
    EXPECT_EQ(sound_mode, c.to);
    std::vector<int> tones;
    for (const auto& tone : t.speaker.tones_only()) tones.push_back(tone.hz);
    EXPECT_EQ(tones, c.tones_hz);
    EXPECT_EQ(commands,
              c.spoken ? std::vector<std::string>{"vplay voice /q"} : std::vector<std::string>{});
  }
}

TEST(SoundCycle, SwitchingToBeepEndsOnALongerTone) {
  TestConsole t;
  SoundMode sound_mode = SoundMode::kOff;
  SoundCycle(t.console, sound_mode, "N");
  const auto tones = t.speaker.tones_only();
  ASSERT_EQ(tones.size(), 2u);
  // 4 / 18.2 is about 0.22 s.
  EXPECT_NEAR(tones[1].duration_s, 4 / 18.2, 1e-9);
  // A short gap between the two tones.
  EXPECT_GT(tones[1].start_s - (tones[0].start_s + tones[0].duration_s), 0.02);
}

TEST(SoundLetter, OneLetterPerOption) {
  EXPECT_EQ(SoundLetter(SoundMode::kOff), 'O');
  EXPECT_EQ(SoundLetter(SoundMode::kBeep), 'B');
  EXPECT_EQ(SoundLetter(SoundMode::kVoice), 'V');
}

}  // namespace
}  // namespace pelmo
