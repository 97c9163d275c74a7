#pragma once

#include <string_view>

#include "common/session.h"
#include "device/console.h"

namespace pelmo {

// Speaks a prompt through the voice-file player ("vplay NAME /q") and waits for it. A missing
// player or voice file goes unnoticed. Callers check for the Voice sound option themselves
// (VoiceOn below).
void PlayPrompt(Console& console, std::string_view name);

// Whether the menus speak their prompts: only while the sound option is Voice.
inline bool VoiceOn(const Session& session) {
  return session.settings.sound_mode == SoundMode::kVoice;
}

}  // namespace pelmo
