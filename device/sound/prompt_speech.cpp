#include "device/sound/prompt_speech.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "device/command_line.h"
#include "device/sound/prompt_words.h"
#include "device/visible_text.h"

namespace pelmo {
namespace {

constexpr std::string_view kCacheSubdir = "pelmo";
constexpr std::string_view kSpeechFileExtension = ".wav";
// espeak-ng writes a prompt in tens of milliseconds; one that takes this long has hung.
constexpr int kSynthesisPollMs = 5;
constexpr int kSynthesisLimitMs = 10000;
// Without the pause espeak-ng adds after a sentence, prompts played one after another (the
// digits of a frequency) follow each other as speech does.
constexpr std::string_view kNoSentencePause = "-z";
// Paths in messages are shown whole, so the user can find the file.
constexpr size_t kPathChars = 200;

bool IsAbsoluteDir(const char* value) { return value != nullptr && value[0] == '/'; }

}  // namespace

std::optional<std::filesystem::path> PromptCacheDir(const char* xdg_cache_home, const char* home) {
  if (IsAbsoluteDir(xdg_cache_home)) {
    return std::filesystem::path(xdg_cache_home) / std::string(kCacheSubdir);
  }
  if (IsAbsoluteDir(home))
    return std::filesystem::path(home) / ".cache" / std::string(kCacheSubdir);
  return std::nullopt;
}

std::optional<std::filesystem::path> UserPromptCacheDir() {
  return PromptCacheDir(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
}

std::string SpeechFileName(std::string_view words) {
  std::string name;
  for (const char c : words) name += c == ' ' ? '_' : c;
  return name + std::string(kSpeechFileExtension);
}

PromptSpeech::PromptSpeech(SpeechSettings settings, std::function<void()> while_waiting)
    : settings_(std::move(settings)), while_waiting_(std::move(while_waiting)) {}

SpokenPrompt PromptSpeech::Speak(std::string_view name) {
  const std::optional<std::string> words = WordsForPrompt(name);
  if (!words || !settings_.cache_dir) return {};
  const std::filesystem::path target = *settings_.cache_dir / SpeechFileName(*words);
  std::error_code error;
  if (std::filesystem::is_regular_file(target, error)) return {target, ""};
  if (!settings_.synthesiser) return {};
  return Synthesise(*words, target);
}

void PromptSpeech::Forget(const std::filesystem::path& wav_file) {
  std::error_code error;
  std::filesystem::remove(wav_file, error);
}

SpokenPrompt PromptSpeech::Synthesise(const std::string& words,
                                      const std::filesystem::path& target) {
  const std::filesystem::path& dir = *settings_.cache_dir;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    return {std::nullopt, "cannot make the speech cache " + VisibleText(dir.string(), kPathChars) +
                              ": " + error.message()};
  }
  // Written under a name of its own and then moved into place, so that a synthesis cut short
  // (or another pelmo speaking the same prompt) never leaves half a file under the real name.
  // Appended piece by piece: g++ 12 warns falsely about the same name built with "+".
  std::string partial_name = ".";
  partial_name += target.filename().string();
  partial_name += '.';
  partial_name += std::to_string(getpid());
  partial_name += ".part";
  const std::filesystem::path partial = dir / partial_name;
  ChildSpec spec;
  spec.program = *settings_.synthesiser;
  spec.argv = {settings_.synthesiser->filename().string(), std::string(kNoSentencePause), "-w",
               partial.string(), words};
  auto child = ChildProcess::Start(spec);
  if (!child) {
    return {std::nullopt,
            "cannot start " + VisibleText(settings_.synthesiser->string(), kPathChars)};
  }
  std::optional<int> status = child->TryWait();
  for (int waited_ms = 0; !status && waited_ms < kSynthesisLimitMs; waited_ms += kSynthesisPollMs) {
    if (while_waiting_) while_waiting_();
    SleepRealMs(kSynthesisPollMs);
    status = child->TryWait();
  }
  const std::string who = settings_.synthesiser->filename().string();
  if (!status) {
    child.reset();  // killed and reaped
    std::filesystem::remove(partial, error);
    return {std::nullopt, who + " took more than " + std::to_string(kSynthesisLimitMs / 1000) +
                              " seconds to say \"" + words + "\""};
  }
  if (*status != 0) {
    std::filesystem::remove(partial, error);
    return {std::nullopt,
            who + " ended with status " + std::to_string(*status) + " saying \"" + words + "\""};
  }
  std::filesystem::rename(partial, target, error);
  if (error) {
    const std::string reason = error.message();
    std::filesystem::remove(partial, error);
    return {std::nullopt, "cannot keep the speech in " + VisibleText(target.string(), kPathChars) +
                              ": " + reason};
  }
  return {target, ""};
}

}  // namespace pelmo
