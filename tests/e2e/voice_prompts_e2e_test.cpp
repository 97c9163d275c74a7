// The voice prompts of the real program: with no player of its own in the station directory,
// the built-in one speaks the set-up dialog's voice test into the user's cache, and a bad voice
// file is told on the terminal once the program has ended.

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

  std::filesystem::path Cached(const std::string& name) const {
    return cache_.path() / "pelmo" / name;
  }

  static constexpr int kKeyGapMs = 100;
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
  run_.tmux->SendKeys({"Escape"});
  EXPECT_TRUE(run_.ExitCode(15).has_value());
}

TEST_F(VoicePromptsInTerminal, ABadVoiceFileIsSilentAndToldWhenTheProgramEnds) {
  // A good header, then a sound block of 64 bytes of which the file holds two.
  run_.station.Write("TEST.VOC",
                     std::string("Creative Voice File\x1a\x1a\x00\x0a\x01\x29\x11", 26) +
                         std::string("\x01\x40\x00\x00\x83\x00", 6));
  ASSERT_NO_FATAL_FAILURE(UpToTheVoiceQuestion());
  run_.tmux->SendKeys({"T"});
  ASSERT_TRUE(run_.tmux->WaitFor([](const auto& s) { return TextAt(s, 15, 45, 1) == "T"; }, 15));
  run_.tmux->SendKeys({"Escape"});
  ASSERT_TRUE(run_.ExitCode(15).has_value());
  const std::string told = "pelmo: voice file TEST.VOC: truncated: the block of type 1 at byte 26";
  EXPECT_TRUE(run_.tmux->WaitForText(told, 5)) << "the terminal after the end does not tell";
  EXPECT_FALSE(std::filesystem::exists(cache_.path() / "pelmo")) << "nothing was spoken over it";
}

}  // namespace
}  // namespace pelmo::e2e
