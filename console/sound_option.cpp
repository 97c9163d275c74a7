/*
 * Steps the sound option through 0, 1 and 2 and back to 0, announcing each change, and gives its
 * letter.
 */
#include "console/sound_option.h"

#include "console/voice_prompt.h"

namespace pelmo {

namespace {

constexpr long kToneGapPasses = 3000;

void AnnounceOff(Console& console) {
  console.Tone(1000, 1);
  console.Pause(kToneGapPasses);
  console.Tone(1400, 1);
}

}  // namespace

void SoundCycle(Console& console, int& sound_mode, const std::string& config_voice) {
  sound_mode = sound_mode + 1;
  if (sound_mode == 3) {
    sound_mode = 0;
    AnnounceOff(console);
    return;
  }
  if (sound_mode == 2) {
    // Only a capital Y counts; with other texts the key goes from 1 straight to 0.
    if (config_voice == "Y") {
      PlayPrompt(console, "voice");
      return;
    }
    sound_mode = 0;
    AnnounceOff(console);
    return;
  }
  if (sound_mode == 1) {
    console.Tone(1400, 1);
    console.Pause(kToneGapPasses);
    console.Tone(1000, 4);
  }
}

char SoundLetter(int sound_mode) {
  switch (sound_mode) {
    case 0:
      return 'O';
    case 2:
      return 'V';
    // Covers 1 and also values outside the cycle.
    default:
      return 'B';
  }
}

}  // namespace pelmo
