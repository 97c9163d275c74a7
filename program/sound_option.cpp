/*
 * Steps the sound option through its cycle and gives the letter for the current setting.
 * SoundCycle stores the new mode in the caller's variable before it announces the change. The two
 * tone pairs run in opposite directions, falling for Beep and rising for Off.
 */
#include "program/sound_option.h"

#include "common/voice_prompt.h"

namespace pelmo {

namespace {

constexpr auto kToneGap = EmptyCount(3000);

void AnnounceOff(Console& console) {
  console.Tone(1000, 1);
  console.Pause(kToneGap);
  console.Tone(1400, 1);
}

}  // namespace

void SoundCycle(Console& console, SoundMode& sound_mode, const std::string& config_voice) {
  switch (sound_mode) {
    case SoundMode::kOff:
      sound_mode = SoundMode::kBeep;
      console.Tone(1400, 1);
      console.Pause(kToneGap);
      console.Tone(1000, 4);
      return;
    case SoundMode::kBeep:
      // Voice only where the configuration allows it, and then exactly "Y".
      if (config_voice == "Y") {
        sound_mode = SoundMode::kVoice;
        PlayPrompt(console, "voice");
        return;
      }
      sound_mode = SoundMode::kOff;
      AnnounceOff(console);
      return;
    case SoundMode::kVoice:
      sound_mode = SoundMode::kOff;
      AnnounceOff(console);
      return;
  }
}

char SoundLetter(SoundMode sound_mode) {
  switch (sound_mode) {
    case SoundMode::kOff:
      return 'O';
    case SoundMode::kVoice:
      return 'V';
    case SoundMode::kBeep:
      break;
  }
  // Beep leaves the switch and shares this return, so a value outside the enumeration also gives a
  // letter.
  return 'B';
}

}  // namespace pelmo
