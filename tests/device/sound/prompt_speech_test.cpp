/*
 * Checks where synthesised speech is cached and what the caller is told when there is none. The
 * directory rule is a function of two strings passed in, so no environment variable has to be set.
 * The failure tests name /bin/true as the synthesiser, a program that succeeds and writes nothing,
 * and put the cache under a fresh temporary directory.
 */
#include "device/sound/prompt_speech.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/test_console.h"

namespace pelmo {
namespace {

TEST(PromptSpeech, TheCacheIsTheUsersByTheBaseDirectoryRules) {
  const struct {
    const char* xdg_cache_home;
    const char* home;
    std::optional<std::filesystem::path> dir;
  } cases[] = {
      {"/var/cache/me", "/home/me", "/var/cache/me/pelmo"},
      {nullptr, "/home/me", "/home/me/.cache/pelmo"},
      {"", "/home/me", "/home/me/.cache/pelmo"},
      // A relative XDG_CACHE_HOME is not to be used.
      {"cache", "/home/me", "/home/me/.cache/pelmo"},
      {nullptr, nullptr, std::nullopt},
      {"", "", std::nullopt},
      {nullptr, "home/me", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PromptCacheDir(c.xdg_cache_home, c.home), c.dir)
        << (c.xdg_cache_home ? c.xdg_cache_home : "(unset)") << ", "
        << (c.home ? c.home : "(unset)");
  }
}

TEST(PromptSpeech, ACacheThatCannotBeMadeIsToldAndNothingIsSpoken) {
  TempDir dir;
  // A regular file stands where the cache's parent directory would be, so making file/pelmo fails
  // whatever rights the test runs with.
  dir.Write("file", "not a directory");
  PromptSpeech speech({"/bin/true", dir.path() / "file" / "pelmo"}, nullptr);
  const SpokenPrompt spoken = speech.Speak("rptp");
  EXPECT_FALSE(spoken.wav_file);
  // rfind from position 0 can match only at the start: this tests the prefix and leaves the rest
  // of the message open.
  EXPECT_EQ(spoken.problem.rfind("cannot make the speech cache ", 0), 0u) << spoken.problem;
}

TEST(PromptSpeech, ASynthesiserThatWritesNoFileIsTold) {
  TempDir dir;
  PromptSpeech speech({"/bin/true", dir.path() / "pelmo"}, nullptr);
  const SpokenPrompt spoken = speech.Speak("rptp");
  EXPECT_FALSE(spoken.wav_file);
  EXPECT_EQ(spoken.problem.rfind("cannot keep the speech in ", 0), 0u) << spoken.problem;
  // The cache directory was made, but no partial file stays behind in it.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "pelmo"));
}

}  // namespace
}  // namespace pelmo
