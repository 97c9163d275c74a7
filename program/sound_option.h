#pragma once

#include <string>

#include "device/console.h"
#include "link/poll_state.h"

namespace pelmo {

// The "!" key: Off, Beep and (when the configuration allows voice) Voice in turn, each change
// announced by its tones or by the spoken prompt.
void SoundCycle(Console& console, SoundMode& sound_mode, const std::string& config_voice);

// The letter of the sound option shown at row 1, column 55.
char SoundLetter(SoundMode sound_mode);

}  // namespace pelmo
