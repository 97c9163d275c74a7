#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelmo {

// Where spoken prompts are kept between runs: $XDG_CACHE_HOME/pelmo, else ~/.cache/pelmo.
// Nothing when neither variable gives an absolute directory.
std::optional<std::filesystem::path> PromptCacheDir(const char* xdg_cache_home, const char* home);
// The same from this process's environment.
std::optional<std::filesystem::path> UserPromptCacheDir();

// The cache's file for these words: the words themselves, blanks as underscores, so that a
// prompt whose words change is spoken anew and prompts that say the same share one file.
std::string SpeechFileName(std::string_view words);

struct SpeechSettings {
  std::optional<std::filesystem::path> synthesiser;  // espeak-ng; none: prompts are not spoken
  std::optional<std::filesystem::path> cache_dir;    // none: nothing can be spoken either
};

// A prompt as speech: the WAV file that says it, or nothing, with the reason when it is one the
// user should hear of (not for a synthesiser that is not installed, nor for a name that is not
// to be spoken).
struct SpokenPrompt {
  std::optional<std::filesystem::path> wav_file;
  std::string problem;
};

// Speaks prompts with espeak-ng, run as a program with an argument vector (never linked, never
// through a shell) writing a WAV into the cache, once for each prompt: later plays find the
// file there. A synthesis that fails leaves no file behind, so it is tried again next time.
class PromptSpeech {
 public:
  // `while_waiting` is called every few milliseconds while the synthesiser runs.
  PromptSpeech(SpeechSettings settings, std::function<void()> while_waiting);

  SpokenPrompt Speak(std::string_view name);
  // The cached file made from these words is no good (it did not decode): it goes, to be made
  // again on the next play.
  void Forget(const std::filesystem::path& wav_file);

 private:
  SpokenPrompt Synthesise(const std::string& words, const std::filesystem::path& target);

  SpeechSettings settings_;
  std::function<void()> while_waiting_;
};

}  // namespace pelmo
