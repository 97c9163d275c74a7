#include "device/sound/voice_player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <variant>

#include "device/console.h"
#include "device/dos_files.h"
#include "device/host_file.h"
#include "device/sound/voc_file.h"
#include "device/sound/wav_file.h"
#include "device/visible_text.h"

namespace pelmo {
namespace {

constexpr int kPlayed = 0;
constexpr int kNothingPlayed = 1;
// A voice file this big is no prompt; it is not read at all.
constexpr uintmax_t kMaxVoiceFileBytes = 32u << 20;
// How often the queue is looked at while a prompt plays: the console's own wait slice.
constexpr int kWaitSliceMs = 10;
// An output whose queue does not drain in the time of the sound (and of what was queued before
// it) and this much more is not waited for any longer.
constexpr double kDrainMarginS = 1.0;
// A decoder's reason may quote bytes of the file; it is shown whole, but made harmless.
constexpr size_t kMessageChars = 200;

struct VoiceFileKind {
  std::string_view extension;
  VoicePlayer::VoiceFileDecoder decode;
};

// The order the files are looked for in.
constexpr std::array<VoiceFileKind, 2> kVoiceFileKinds = {{
    {".VOC", DecodeVocFile},
    {".WAV", DecodeWavFile},
}};

bool IsOption(std::string_view arg) { return !arg.empty() && arg.front() == '/'; }

}  // namespace

VoicePlayer::VoicePlayer(Console& console, AudioOutput& audio, SpeechSettings speech)
    : console_(console),
      audio_(audio),
      // While the synthesiser runs, the keys typed are taken in, kept for after the prompt.
      speech_(std::move(speech), [this] { console_.PumpInput(0); }) {}

BuiltinCommand VoicePlayer::Command() {
  return [this](std::span<const std::string> args) { return Run(args); };
}

int VoicePlayer::Run(std::span<const std::string> args) {
  const auto name = std::find_if(args.begin() + (args.empty() ? 0 : 1), args.end(),
                                 [](const std::string& arg) { return !IsOption(arg); });
  if (name == args.end()) return kNothingPlayed;
  const std::optional<DecodedSound> sound = FindSound(*name);
  if (!sound || sound->samples.empty()) return kNothingPlayed;
  Play(*sound);
  return kPlayed;
}

std::optional<DecodedSound> VoicePlayer::FindSound(std::string_view name) {
  for (const VoiceFileKind& kind : kVoiceFileKinds) {
    const std::string file_name = std::string(name) + std::string(kind.extension);
    if (!IsPlainFileName(file_name)) return std::nullopt;
    if (auto sound = VoiceFile(file_name, kind.decode)) return sound;
  }
  return Speech(name);
}

std::optional<DecodedSound> VoicePlayer::VoiceFile(const std::string& file_name,
                                                   VoiceFileDecoder decode) {
  const std::filesystem::path path = console_.ResolveFileName(file_name);
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  const std::string shown = VisibleText(path.filename().string());
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size > kMaxVoiceFileBytes) {
    Note("voice file " + shown + ": " + std::to_string(size) + " bytes, too big for a prompt");
    return DecodedSound{};
  }
  const HostFileRead read = ReadRegularFile(path, kMaxVoiceFileBytes);
  if (read.outcome != HostFileRead::Outcome::kRead) {
    Note("voice file " + shown + ": cannot be read (" +
         (read.detail.empty() ? std::string("gone") : read.detail) + ")");
    return DecodedSound{};
  }
  SoundDecode decoded = decode(read.text);
  if (const auto* fault = std::get_if<DecodeFault>(&decoded)) {
    Note("voice file " + shown + ": " + VisibleText(fault->message, kMessageChars));
    return DecodedSound{};
  }
  return std::get<DecodedSound>(std::move(decoded));
}

std::optional<DecodedSound> VoicePlayer::Speech(std::string_view name) {
  const SpokenPrompt spoken = speech_.Speak(name);
  if (!spoken.problem.empty()) {
    Note("speaking the prompt " + VisibleText(name) + ": " + spoken.problem);
  }
  if (!spoken.wav_file) return std::nullopt;
  const HostFileRead read = ReadRegularFile(*spoken.wav_file, kMaxVoiceFileBytes);
  if (read.outcome != HostFileRead::Outcome::kRead) return std::nullopt;
  SoundDecode decoded = DecodeWavFile(read.text);
  if (const auto* fault = std::get_if<DecodeFault>(&decoded)) {
    Note("the spoken prompt " + VisibleText(spoken.wav_file->string(), kMessageChars) + ": " +
         fault->message);
    speech_.Forget(*spoken.wav_file);
    return std::nullopt;
  }
  return std::get<DecodedSound>(std::move(decoded));
}

void VoicePlayer::Play(const DecodedSound& sound) {
  const double ahead_s = audio_.QueuedSeconds();
  audio_.QueueSamples(sound.samples, sound.rate_hz);
  // The prompt takes its time also where nothing is heard (muted, or no sound output at all),
  // as the speaker's tones do; an output that keeps time holds it until its queue is played.
  const double now_s = console_.MonotonicSeconds();
  const double sound_over_s = now_s + static_cast<double>(sound.samples.size()) / sound.rate_hz;
  const double give_up_s = sound_over_s + ahead_s + kDrainMarginS;
  for (double t_s = now_s; t_s < give_up_s; t_s = console_.MonotonicSeconds()) {
    const double left_s = std::max(sound_over_s - t_s, audio_.QueuedSeconds());
    if (left_s <= 0) break;
    console_.PumpInput(std::clamp(static_cast<int>(std::ceil(left_s * 1000.0)), 1, kWaitSliceMs));
  }
}

void VoicePlayer::Note(std::string problem) {
  if (noted_.insert(problem).second) problems_.push_back(std::move(problem));
}

}  // namespace pelmo
