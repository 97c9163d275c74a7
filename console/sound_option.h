#pragma once

#include <string>

#include "device/console.h"

namespace pelmo {

// The "!" key: Off, Beep and (when the configuration allows voice) Voice in turn, each change
// announced by its tones or by the spoken prompt.
void SoundCycle(Console& console, int& sound_mode, const std::string& config_voice);

// The letter of the sound option shown at row 1, column 55.
char SoundLetter(int sound_mode);

}  // namespace pelmo
