#pragma once

#include <string_view>

#include "device/console.h"

namespace pelmo {

// Speaks a prompt through the voice-file player ("vplay NAME /q") and waits for it. A missing
// player or voice file goes unnoticed. Callers check for the Voice sound option themselves.
void PlayPrompt(Console& console, std::string_view name);

}  // namespace pelmo
