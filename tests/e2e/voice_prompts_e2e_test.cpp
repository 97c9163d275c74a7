// The voice prompts of the real program: with no player of its own in the station directory,
// the built-in one speaks the set-up dialog's voice test into the user's cache and out of the
// sound device, and a bad voice file is told on the terminal once the program has ended.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/pelmo_run.h"

namespace pelmo::e2e {
namespace {

const PlacedText kVoiceQuestion = {15, 1, "Use voice option ( Y , N or T (for Test)) ? "};

class VoicePromptsInTerminal : public TerminalTest {
 protected:
  // From the title screen to the set-up dialog's voice question, with the cache of this test.
  void UpToTheVoiceQuestion() {
    run_.Start({"--sim"});
    ASSERT_TRUE(run_.WaitForTitle());
    for (const char* key : {"S", "1", "3"}) {
      run_.tmux->SendKeys({key});
      SleepRealMs(kKeyGapMs);
    }
    ASSERT_TRUE(run_.tmux->WaitFor([](const auto& s) { return Shows(s, kVoiceQuestion); }, 15));
  }

  // ESC at the voice question ends the program, also one typed while a prompt still plays (it
  // waits for the prompt's end); it is typed again until the program has ended all the same.
  bool EndAtTheVoiceQuestion() {
    for (int tries = 0; tries < kEndTries; ++tries) {
      run_.tmux->SendKeys({"Escape"});
      if (run_.ExitCode(kEndWaitS)) return true;
    }
    return false;
  }

  std::filesystem::path Cached(const std::string& name) const {
    return cache_.path() / "pelmo" / name;
  }

  static constexpr int kKeyGapMs = 100;
  static constexpr int kEndTries = 20;
  static constexpr double kEndWaitS = 0.5;
  TempDir cache_;
  const ScopedEnv cache_home_{"XDG_CACHE_HOME", cache_.path().string()};
  PelmoRun run_{""};
};

TEST_F(VoicePromptsInTerminal, TheVoiceTestIsSpokenWithNoPlayerOrVoiceFileInstalled) {
  if (!FindOnPath("espeak-ng")) GTEST_SKIP() << "espeak-ng is not installed";
  ASSERT_NO_FATAL_FAILURE(UpToTheVoiceQuestion());
  run_.tmux->SendKeys({"T"});
  EXPECT_TRUE(WaitForFile(Cached("voice_test.wav").string(), 15))
      << "no spoken prompt in " << cache_.path();
  ASSERT_TRUE(run_.tmux->WaitFor([](const auto& s) { return TextAt(s, 15, 45, 1) == "T"; }, 15));
  EXPECT_TRUE(EndAtTheVoiceQuestion());
}

TEST_F(VoicePromptsInTerminal, ABadVoiceFileIsSilentAndToldWhenTheProgramEnds) {
  // A good header, then a sound block of 64 bytes of which the file holds two.
  run_.station.Write("TEST.VOC",
                     std::string("Creative Voice File\x1a\x1a\x00\x0a\x01\x29\x11", 26) +
                         std::string("\x01\x40\x00\x00\x83\x00", 6));
  ASSERT_NO_FATAL_FAILURE(UpToTheVoiceQuestion());
  run_.tmux->SendKeys({"T"});
  ASSERT_TRUE(run_.tmux->WaitFor([](const auto& s) { return TextAt(s, 15, 45, 1) == "T"; }, 15));
  ASSERT_TRUE(EndAtTheVoiceQuestion());
  const std::string told = "pelmo: voice file TEST.VOC: truncated: the block of type 1 at byte 26";
  EXPECT_TRUE(run_.tmux->WaitForText(told, 5)) << "the terminal after the end does not tell";
  EXPECT_FALSE(std::filesystem::exists(cache_.path() / "pelmo")) << "nothing was spoken over it";
}

// The set-up dialog's test prompt, played headless through SDL's disk driver, which writes what
// the device plays (16-bit mono samples at the device's 48 kHz) to a file.
TEST(VoicePrompts, TheSpokenVoiceTestComesOutOfTheSoundDevice) {
#ifndef PELMO_HAVE_SOUND
  GTEST_SKIP() << "built without SDL's audio";
#endif
  if (!FindOnPath("espeak-ng")) GTEST_SKIP() << "espeak-ng is not installed";
  TempDir station;
  TempDir cache;
  const std::string device_file = (station.path() / "device.raw").string();
  const ScopedEnv cache_home("XDG_CACHE_HOME", cache.path().string());
  const ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  const ScopedEnv disk_file("SDL_DISKAUDIOFILE", device_file);
  // S, COM 1, meter reset 3, T for the test; ESC at the voice question then ends the program.
  const BinaryRun run = RunBinary(
      {PelmoBinary().string(), "--dir", station.path().string(), "--sim-fast", "--ui", "headless"},
      "S13T\x1b", 30);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string bytes = station.Read("device.raw").value_or("");
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  const auto loud = [](int16_t s) { return s > 2000 || s < -2000; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  ASSERT_NE(first, samples.end()) << "nothing was heard in " << samples.size() << " samples";
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
  const double spoken_s = static_cast<double>(last - first) / 48000;
  // "voice test" at espeak-ng's usual pace.
  EXPECT_GT(spoken_s, 0.4);
  EXPECT_LT(spoken_s, 1.5);
}

}  // namespace
}  // namespace pelmo::e2e
