#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/command_processor.h"
#include "device/sound/audio_output.h"
#include "device/sound/pcm_samples.h"
#include "device/sound/prompt_speech.h"

namespace pelmo {

class Console;

// The PC's voice-file player, the built-in command "vplay NAME /q": it plays the voice file
// NAME.VOC, else NAME.WAV, of the station directory (names without regard to case), and
// otherwise speaks the prompt with the speech synthesiser, then waits until the sound has been
// played (for its length also where nothing is heard), pumping input meanwhile (ordinary presses
// wait in the type-ahead buffer for the program, step keys are not served). Options
// ("/q") are taken and passed over. With neither a voice file nor a synthesiser the prompt is
// silent. A voice file that cannot be played is silent too, and its fault is noted, once, for
// the user to read when the program ends: the screen belongs to the program.
class VoicePlayer {
 public:
  using VoiceFileDecoder = SoundDecode (*)(std::string_view bytes);

  VoicePlayer(Console& console, AudioOutput& audio, SpeechSettings speech);
  VoicePlayer(const VoicePlayer&) = delete;
  VoicePlayer& operator=(const VoicePlayer&) = delete;

  // The command to register as "vplay"; it refers to this player.
  BuiltinCommand Command();
  // Exit status 0 when something played, 1 when nothing did.
  int Run(std::span<const std::string> args);
  // What went wrong, each fault once, in the order met.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::optional<DecodedSound> FindSound(std::string_view name);
  // nullopt: there is no file of that name. A file that does not decode gives an empty sound.
  std::optional<DecodedSound> VoiceFile(const std::string& file_name, VoiceFileDecoder decode);
  std::optional<DecodedSound> Speech(std::string_view name);
  void Play(const DecodedSound& sound);
  void Note(std::string problem);

  Console& console_;
  AudioOutput& audio_;
  PromptSpeech speech_;
  std::vector<std::string> problems_;
  std::set<std::string> noted_;
};

}  // namespace pelmo
